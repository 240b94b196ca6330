/*
 * Implements the report data sources and the registry that names them. A report looks up a source
 * by name and reads value(row, field) from it. The base class maps names to indexes
 * case-insensitively. The concrete sources keep rows in memory (optionally copied from a SQL
 * query), read a RowSource in pages with a small least-recently-used cache, or forward to an item
 * model. The registry keys sources by lower-cased name and counts every change.
 */
#include "DataSource.h"

#include "db/DbError.h"
#include "db/GridReader.h"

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
    // QStringList::value gives an empty string for an index out of range, so a bad field has an
    // empty caption.
    return fieldNames().value(field);
}

int DataSource::fieldIndex(const QString &name) const
{
    // The list is fetched once before the loop because fieldNames() is virtual and returns a new
    // list. When two names differ only in case, the first one wins.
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
    // An unknown field name reads as a null QVariant, the same as an out-of-range index.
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
    // Rows may be shorter than the field list; their missing trailing fields read as null.
    return field >= 0 && field < r.size() ? r.at(field) : QVariant();
}

QString MemoryDataSource::fieldCaption(int field) const
{
    const QString caption = m_captions.value(field);
    // A caption that is missing or empty falls back to the field name, so captions may be given
    // for only some columns.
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
    // Field names come from the record before the active check, so a query that never ran still
    // gives its columns.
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
    // next() moves forward from the current position, so rows before the one the query stands on
    // are not read.
    while (query.next())
        take();
    setRows(rows);
}

// ---------------------------------------------------------------------------------------------
// RowSourceDataSource

namespace {
constexpr int kPagesKept = 4;
}

RowSourceDataSource::RowSourceDataSource(Database &db, const RowSource &source, int pageSize)
    : m_db(&db), m_source(source), m_order(GridReader::orderClause(source.pagingOrder())), m_pageSize(qMax(1, pageSize))
{
    try {
        // A single reader gives both the columns and the total count, so rowCount is known without
        // reading any rows. If it throws, the source is left with no fields and no rows, and
        // isValid() is false.
        GridReader reader(*m_db, m_source);
        const QSqlRecord record = reader.fields();
        for (int i = 0; i < record.count(); ++i)
            m_fields << record.fieldName(i);
        m_rowCount = int(reader.totals({}).count);
    } catch (const DbError &e) {
        m_error = e.text();
        m_fields.clear();
        m_rowCount = 0;
    }
}

const QList<QVariantList> *RowSourceDataSource::page(int index) const
{
    auto found = m_pages.constFind(index);
    if (found != m_pages.constEnd()) {
        // On a cache hit the page moves to the end of the order list, which marks it as the most
        // recently used.
        m_pageOrder.removeOne(index);
        m_pageOrder.append(index);
        return &found.value();
    }
    QList<QVariantList> rows;
    try {
        const QVector<QVector<QVariant>> read =
            GridReader(*m_db, m_source).page(m_order, qint64(index) * m_pageSize, m_pageSize);
        rows.reserve(read.size());
        for (const QVector<QVariant> &r : read)
            rows << QVariantList(r.cbegin(), r.cend());
    } catch (const DbError &e) {
        // Not kept: the page is read again when it is asked for again.
        if (m_readError.isEmpty())
            m_readError = e.text();
        return &m_noRows;
    }
    // Least recently used pages are evicted until fewer than kPagesKept remain, so at most four
    // pages are held after the insert. With pages 0 to 3 cached and page 4 requested, page 0 is
    // dropped.
    while (m_pageOrder.size() >= kPagesKept)
        m_pages.remove(m_pageOrder.takeFirst());
    m_pageOrder.append(index);
    return &m_pages.insert(index, rows).value();
}

QVariant RowSourceDataSource::value(int row, int field) const
{
    if (row < 0 || row >= m_rowCount || field < 0 || field >= m_fields.size())
        return QVariant();
    // For example, with a page size of 500, row 1234 is page 2 at offset 234. A page that came
    // back shorter than expected reads null for the rows it lacks.
    const QList<QVariantList> *rows = page(row / m_pageSize);
    const int offset = row % m_pageSize;
    return offset < rows->size() ? rows->at(offset).value(field) : QVariant();
}

// ---------------------------------------------------------------------------------------------
// ModelDataSource

ModelDataSource::ModelDataSource(const QAbstractItemModel *model, const QStringList &fieldNames, int role)
    : m_model(model), m_fields(fieldNames), m_role(role)
{
    // Field names given by the caller win. A null model leaves the list empty, so every read is
    // out of range.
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
    // Both bounds are checked because the field names given may be more than the model's columns.
    if (!m_model || field < 0 || field >= m_fields.size() || field >= m_model->columnCount())
        return QVariant();
    if (row < 0 || row >= m_model->rowCount())
        return QVariant();
    return m_model->data(m_model->index(row, field), m_role);
}

QString ModelDataSource::fieldCaption(int field) const
{
    // A non-empty header text is preferred; otherwise the field name is used.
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
    // Binding a null source is the same as unbinding the name.
    if (!source) {
        unbind(name);
        return;
    }
    // The lower-cased key makes lookups ignore case, while m_names keeps the spelling last bound
    // for boundNames(). Binding "FRXDM" after "frxDM" replaces both the source and the shown name.
    const QString key = name.toLower();
    m_sources.insert(key, std::move(source));
    m_names.insert(key, name);
    // The generation grows on every bind, even when the same source is bound again.
    ++m_generation;
}

void DataSourceRegistry::unbind(const QString &name)
{
    const QString key = name.toLower();
    // Unbinding a name that is not bound leaves the generation unchanged.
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
    // The names are sorted because hash order is arbitrary.
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace toreval
