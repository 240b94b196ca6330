#pragma once
// Row sources that report templates read through names ("frxDM", "frxMain", "frxDetail1"...).

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include "db/RowSource.h"

#include <memory>

class QAbstractItemModel;
class QSqlQuery;

namespace toreval {

class Database;

// A table of rows with named fields. Field names compare case-insensitively, as column names
// do in SQL. Every source has a current row: the row a template reads where no band walks
// the source (for example the current asset of the main list).
class DataSource
{
public:
    virtual ~DataSource();

    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // The value of a field; a null QVariant for a row or field out of range.
    virtual QVariant value(int row, int field) const = 0;
    // Column titles for data exports; the field names unless a source knows better.
    virtual QString fieldCaption(int field) const;
    // Why rows of the source could not be read (their values then read as null); empty while
    // every read succeeded. A report that read such rows must not be printed or saved.
    virtual QString readError() const { return QString(); }

    int fieldCount() const { return fieldNames().size(); }
    int fieldIndex(const QString &name) const; // -1 when absent
    QVariant value(int row, const QString &field) const;

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }

private:
    int m_currentRow = 0;
};

// Rows held in memory.
class MemoryDataSource : public DataSource
{
public:
    MemoryDataSource() = default;
    explicit MemoryDataSource(const QStringList &fields, const QList<QVariantList> &rows = {});

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int field) const override;
    using DataSource::value;
    QString fieldCaption(int field) const override;

    void setFields(const QStringList &fields);
    void setCaptions(const QStringList &captions);
    void appendRow(const QVariantList &row);
    void setRows(const QList<QVariantList> &rows) { m_rows = rows; }
    void clear() { m_rows.clear(); }

private:
    QStringList m_fields;
    QStringList m_captions;
    QList<QVariantList> m_rows;
};

// The whole result of an executed query, copied into memory (the query may go away after).
class SqlQueryDataSource : public MemoryDataSource
{
public:
    // Reads the query's remaining rows (the row it stands on, if any, and the rows after it);
    // an inactive query gives its field names and no rows.
    explicit SqlQueryDataSource(QSqlQuery &query);
};

// A store's list read page by page in its own order (ending in its key), a few pages kept in
// memory. For large results read from start to end. The database must outlive the source.
class RowSourceDataSource : public DataSource
{
public:
    RowSourceDataSource(Database &db, const RowSource &source, int pageSize = 1000);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return m_rowCount; }
    QVariant value(int row, int field) const override;
    using DataSource::value;
    QString readError() const override { return m_readError; }

private:
    const QList<QVariantList> *page(int index) const;

    Database *m_db;
    RowSource m_source;
    QString m_order;
    int m_pageSize;
    QStringList m_fields;
    int m_rowCount = 0;
    QString m_error;
    mutable QHash<int, QList<QVariantList>> m_pages;
    mutable QList<int> m_pageOrder; // least recently used first
    mutable QString m_readError;    // the first page that could not be read
    const QList<QVariantList> m_noRows;
};

// The rows of an item model (for example the model behind a window's grid). The model is
// watched: once it is destroyed the source has no rows.
class ModelDataSource : public DataSource
{
public:
    // Without field names, a QSqlQueryModel gives its record's names and other models their
    // horizontal header texts.
    explicit ModelDataSource(const QAbstractItemModel *model, const QStringList &fieldNames = {},
                             int role = Qt::EditRole);

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    using DataSource::value;
    QString fieldCaption(int field) const override;

private:
    QPointer<const QAbstractItemModel> m_model;
    QStringList m_fields;
    int m_role;
};

// Named sources shared by report engines. A binding stays until it is replaced or removed,
// so "frxDM" keeps the rows of the last print until the next print binds it again.
class DataSourceRegistry
{
public:
    static const QString frxDM;
    static const QString frxDD;
    static const QString frxMain;
    static QString frxDetail(int n); // "frxDetail1" ... "frxDetail6"
    // frxDM, frxDD, frxMain, frxDetail1 ... frxDetail6.
    static QStringList standardNames();

    // The registry of the running program.
    static DataSourceRegistry &global();

    void bind(const QString &name, std::shared_ptr<DataSource> source);
    void unbind(const QString &name);
    std::shared_ptr<DataSource> source(const QString &name) const; // names compare case-insensitively
    bool isBound(const QString &name) const { return source(name) != nullptr; }
    QStringList boundNames() const;
    // Grows with every change of a binding (report engines use it to know they must lay out again).
    quint64 generation() const { return m_generation; }

private:
    QHash<QString, std::shared_ptr<DataSource>> m_sources; // key: lower-case name
    QHash<QString, QString> m_names;                       // lower-case name -> name as bound
    quint64 m_generation = 0;
};

} // namespace toreval
