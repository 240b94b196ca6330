#include "DataSource.h"

#include <QAbstractItemModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace toreval {

// ---------------------------------------------------------------------------------------------
// DataSource

DataSource::~DataSource() = default;

QString DataSource::fieldCaption(int field) const
{
    return fieldNames().value(field);
}

int DataSource::fieldIndex(const QString &name) const
{
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant DataSource::value(int row, const QString &field) const
{
    const int index = fieldIndex(field);
    return index < 0 ? QVariant() : value(row, index);
}

// ---------------------------------------------------------------------------------------------
// MemoryDataSource

MemoryDataSource::MemoryDataSource(const QStringList &fields, const QList<QVariantList> &rows)
    : m_fields(fields), m_rows(rows)
{
}

QVariant MemoryDataSource::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const QVariantList &r = m_rows.at(row);
    return field >= 0 && field < r.size() ? r.at(field) : QVariant();
}

QString MemoryDataSource::fieldCaption(int field) const
{
    const QString caption = m_captions.value(field);
    return caption.isEmpty() ? m_fields.value(field) : caption;
}

void MemoryDataSource::setFields(const QStringList &fields)
{
    m_fields = fields;
}

void MemoryDataSource::setCaptions(const QStringList &captions)
{
    m_captions = captions;
}

void MemoryDataSource::appendRow(const QVariantList &row)
{
    m_rows.append(row);
}

// ---------------------------------------------------------------------------------------------
// SqlQueryDataSource

SqlQueryDataSource::SqlQueryDataSource(QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    setFields(fields);
    if (!query.isActive())
        return;
    QList<QVariantList> rows;
    const auto take = [&] {
        QVariantList row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << query.value(i);
        rows << row;
    };
    if (query.isValid()) // positioned on a row already: that row is the first one
        take();
    while (query.next())
        take();
    setRows(rows);
}

// ---------------------------------------------------------------------------------------------
// SqlPagedDataSource

namespace {
constexpr int kPagesKept = 4;
}

SqlPagedDataSource::SqlPagedDataSource(const QSqlDatabase &db, const QString &statement,
                                       const QVariantList &bindValues, int pageSize)
    : m_db(db), m_statement(statement.trimmed()), m_bindValues(bindValues), m_pageSize(qMax(1, pageSize))
{
    while (m_statement.endsWith(QLatin1Char(';')))
        m_statement.chop(1);

    QSqlQuery count(m_db);
    count.prepare(QStringLiteral("select count(*) from (%1) as paged_source").arg(m_statement));
    for (const QVariant &v : m_bindValues)
        count.addBindValue(v);
    if (!count.exec() || !count.next()) {
        m_error = count.lastError().text();
        return;
    }
    m_rowCount = count.value(0).toInt();

    QSqlQuery head(m_db);
    head.prepare(m_statement + QStringLiteral(" limit 0"));
    for (const QVariant &v : m_bindValues)
        head.addBindValue(v);
    if (!head.exec()) {
        m_error = head.lastError().text();
        m_rowCount = 0;
        return;
    }
    const QSqlRecord record = head.record();
    for (int i = 0; i < record.count(); ++i)
        m_fields << record.fieldName(i);
}

const QList<QVariantList> *SqlPagedDataSource::page(int index) const
{
    auto found = m_pages.constFind(index);
    if (found != m_pages.constEnd()) {
        m_pageOrder.removeOne(index);
        m_pageOrder.append(index);
        return &found.value();
    }
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(m_statement + QStringLiteral(" limit ? offset ?"));
    for (const QVariant &v : m_bindValues)
        query.addBindValue(v);
    query.addBindValue(m_pageSize);
    query.addBindValue(qint64(index) * m_pageSize);
    QList<QVariantList> rows;
    if (query.exec()) {
        const int fields = query.record().count();
        while (query.next()) {
            QVariantList row;
            row.reserve(fields);
            for (int i = 0; i < fields; ++i)
                row << query.value(i);
            rows << row;
        }
    }
    if (query.lastError().isValid()) {
        // Not kept: the page is read again when it is asked for again.
        if (m_readError.isEmpty())
            m_readError = query.lastError().text();
        return &m_noRows;
    }
    while (m_pageOrder.size() >= kPagesKept)
        m_pages.remove(m_pageOrder.takeFirst());
    m_pageOrder.append(index);
    return &m_pages.insert(index, rows).value();
}

QVariant SqlPagedDataSource::value(int row, int field) const
{
    if (row < 0 || row >= m_rowCount || field < 0 || field >= m_fields.size())
        return QVariant();
    const QList<QVariantList> *rows = page(row / m_pageSize);
    const int offset = row % m_pageSize;
    return offset < rows->size() ? rows->at(offset).value(field) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// ModelDataSource

ModelDataSource::ModelDataSource(const QAbstractItemModel *model, const QStringList &fieldNames, int role)
    : m_model(model), m_fields(fieldNames), m_role(role)
{
    if (!m_fields.isEmpty() || !model)
        return;
    if (const auto *sql = qobject_cast<const QSqlQueryModel *>(model)) {
        const QSqlRecord record = sql->record();
        for (int i = 0; i < record.count(); ++i)
            m_fields << record.fieldName(i);
    } else {
        for (int c = 0; c < model->columnCount(); ++c)
            m_fields << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
}

int ModelDataSource::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QVariant ModelDataSource::value(int row, int field) const
{
    if (!m_model || field < 0 || field >= m_fields.size() || field >= m_model->columnCount())
        return QVariant();
    if (row < 0 || row >= m_model->rowCount())
        return QVariant();
    return m_model->data(m_model->index(row, field), m_role);
}

QString ModelDataSource::fieldCaption(int field) const
{
    if (m_model && field >= 0 && field < m_model->columnCount()) {
        const QString caption = m_model->headerData(field, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!caption.isEmpty())
            return caption;
    }
    return m_fields.value(field);
}

// ---------------------------------------------------------------------------------------------
// DataSourceRegistry

const QString DataSourceRegistry::frxDM = QStringLiteral("frxDM");
const QString DataSourceRegistry::frxDD = QStringLiteral("frxDD");
const QString DataSourceRegistry::frxMain = QStringLiteral("frxMain");

QString DataSourceRegistry::frxDetail(int n)
{
    return QStringLiteral("frxDetail%1").arg(n);
}

QStringList DataSourceRegistry::standardNames()
{
    QStringList names{frxDM, frxDD, frxMain};
    for (int i = 1; i <= 6; ++i)
        names << frxDetail(i);
    return names;
}

DataSourceRegistry &DataSourceRegistry::global()
{
    static DataSourceRegistry registry;
    return registry;
}

void DataSourceRegistry::bind(const QString &name, std::shared_ptr<DataSource> source)
{
    if (!source) {
        unbind(name);
        return;
    }
    const QString key = name.toLower();
    m_sources.insert(key, std::move(source));
    m_names.insert(key, name);
    ++m_generation;
}

void DataSourceRegistry::unbind(const QString &name)
{
    const QString key = name.toLower();
    if (m_sources.remove(key)) {
        m_names.remove(key);
        ++m_generation;
    }
}

std::shared_ptr<DataSource> DataSourceRegistry::source(const QString &name) const
{
    return m_sources.value(name.toLower());
}

QStringList DataSourceRegistry::boundNames() const
{
    QStringList names = m_names.values();
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace toreval
