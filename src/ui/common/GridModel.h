#pragma once
// The rows of a data grid: a read-only table model over one list of a store (a row source).
// It never loads the whole list: the row count comes from an aggregate query, rows are read in
// pages of kPageSize as the view asks for them (in the current sort order, which always ends in
// the list's key), and only the most recently used pages are kept. Footer sums come from one
// aggregate query over the list.
#include "GridColumn.h"
#include "db/RowSource.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>

class QThread;

namespace toreval {

class Database;
class GridConnectionThread;
class GridReader;
class GridTotalsTask;

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 256;
    static constexpr int kMaxCachedPages = 40;

    using SortKey = toreval::SortKey;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // ---- columns (logical order)
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    void setColumn(int column, const GridColumn &c);

    // ---- the list
    // Opens the list: reads its fields, counts its rows and computes the
    // footer sums; the rows themselves are read when they are shown. Any
    // earlier sort order is dropped. On failure the model is closed.
    bool open(Database &db, const RowSource &source, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Reads the statement again (new count, new sums, no cached rows); the sort
    // order stays.
    bool refresh(QString *error = nullptr);
    const RowSource &source() const { return m_source; }
    Database *database() const { return m_db; }

    // ---- counting later. On, open() and refresh() read the first page and
    // return; the row count and footer sums follow from a query on a
    // connection of its own, off the GUI thread (totalsChanged()). Until then
    // rowCount() is the rows of the first page. A newer open, refresh or close
    // cancels a count still running, and a count of an older statement never
    // replaces a newer one. For statements that another connection can read
    // (not the connection's work tables); off by default.
    void setTotalsInBackground(bool on) { m_totalsInBackground = on; }
    bool totalsInBackground() const { return m_totalsInBackground; }
    bool totalsPending() const { return m_totalsPending; }
    // Waits (handling events) until the count has arrived; false on timeout.
    bool waitForTotals(int timeoutMs = 60000);
    // Stops a count still running, before the work that opens a newer statement (so that the
    // server is not busy with it meanwhile); the footer keeps what it shows.
    void cancelTotals();

    // ---- sort order; an empty list gives the list's own order. Keys
    // naming no field of the list are dropped. Reads the rows again.
    bool setSort(const QList<SortKey> &keys, QString *error = nullptr);
    const QList<SortKey> &sortKeys() const { return m_sort; }

    // ---- fields and values
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; // any letter case; -1 when absent
    // As fieldIndex, but -1 as well for a field the statement names twice
    // (such a field cannot be named in an ORDER BY or a condition).
    int uniqueFieldIndex(const QString &name) const;
    QVariant value(int row, int field) const;
    QVariant value(int row, const QString &field) const;
    QSqlRecord record(int row) const; // empty record for a row out of range
    QSqlRecord fieldRecord() const { return m_record; }

    QString cellText(int row, int column) const;
    QVariant footerSum(int column) const; // invalid when none or failed
    QString footerText(int column) const;
    // Alignment of a column's footer (numbers right when the column says auto).
    Qt::Alignment footerAlignment(int column) const;

    // First row (from `from` on) whose field equals the value, or -1.
    int locate(const QString &field, const QVariant &value, QString *error = nullptr) const;
    // First row whose field's text starts with the prefix (case-insensitive), or -1.
    int locatePrefix(const QString &field, const QString &prefix, QString *error = nullptr) const;

    // Calls fn for every row of the statement in the current order, reading
    // them in pages; stops early when fn returns false. The rows already shown
    // are not touched. Returns false when the statement failed.
    bool forEachRow(const std::function<bool(const QSqlRecord &)> &fn, QString *error = nullptr) const;

    // The rows in the current order as one forward-only query (fields as
    // fieldRecord()), for a pass over the whole result. False when it failed.
    bool openRowStream(QSqlQuery *query, QString *error = nullptr) const;
    // The list in the current order (the sort, else its own order, ending in its key), for a
    // reader that steps through it itself.
    RowSource orderedSource() const;

    void setRowColorHook(GridRowColorHook hook);
    GridRowColors rowColors(int row) const;
    GridRowColors rowColors(const QSqlRecord &record) const;

    // ---- rows for the view. With counting later on, a page the view asks for that is not in
    // hand is read off the GUI thread (as the pages beside the one shown are read ahead): its
    // rows show empty until it arrives (dataChanged). value() and record() still read at once.
    // True when the row's values are in hand, or are read at once anyway.
    bool rowReady(int row) const;
    // Asks for the row's page off the GUI thread (nothing when it is in hand).
    void requestRow(int row) const;

    // Pages read since the last open, refresh or sort; pages held now.
    int pagesFetched() const { return m_pagesFetched; }
    int cachedPages() const { return int(m_pages.size()); }
    // Why a page (or the row count) could not be read since the statement was opened,
    // refreshed or sorted; empty when every read succeeded. The rows of such a page read as
    // empty, so a report or print of them must not go out.
    QString fetchError() const { return m_fetchError; }

    // ---- QAbstractItemModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void footerChanged();
    // The row count and footer sums counted off the GUI thread have arrived.
    void totalsChanged();
    // A page could not be read (the connection failed while scrolling).
    void fetchFailed(const QString &error);

private:
    struct Page
    {
        QVector<QVector<QVariant>> rows;
        QVector<GridRowColors> colors;
        quint64 lastUse = 0;
    };

    void resetState();
    void readFields();
    void applyFields(const QSqlRecord &fields);
    void setRowCountFrom(qint64 count);
    void countRowsAndSums();
    // firstRows: the first page when it has been read already.
    void startTotals(QVector<QVector<QVariant>> *firstRows = nullptr);
    bool sumsFromRows(const QVector<QVector<QVariant>> &rows, const QList<int> &fieldIdx, const QStringList &fields);
    void totalsArrived(quint64 generation, bool ok, qint64 count, const QHash<QString, QVariant> &sums);
    void sumFields(QStringList *fields, QList<int> *fieldIdx) const;
    void computeSums();
    void mapColumns();
    const QVector<QVariant> *rowValues(int row) const;
    const QVector<QVariant> *shownRowValues(int row) const;
    const Page *shownPage(int index) const;
    const Page *page(int index) const;
    const Page &storePage(int index, QVector<QVector<QVariant>> rows) const;
    void dropPages();
    void fetchAhead(int index) const;
    void pageArrived(int index, quint64 generation, bool ok, const QVector<QVector<QVariant>> &rows);
    GridReader rowReader() const;
    QString orderClause() const;
    QList<SortKey> orderKeys() const;
    QSqlRecord makeRecord(const QVector<QVariant> &values) const;

    Database *m_db = nullptr;
    RowSource m_source;
    QSqlRecord m_record;
    QHash<QString, int> m_fieldIndex; // lower-case name -> first field of that name
    QSet<QString> m_ambiguous;        // lower-case names given to several fields
    int m_idField = -1;               // a unique "F_ID" field: the key of a list that names none
    int m_rowCount = 0;
    QList<SortKey> m_sort;

    QList<GridColumn> m_columns;
    QVector<int> m_columnField; // column -> field, -1 when the statement lacks it
    QHash<QString, QVariant> m_sums; // lower-case field -> sum

    GridRowColorHook m_colorHook;

    bool m_totalsInBackground = false;
    bool m_totalsPending = false;
    quint64 m_generation = 0; // of the statement whose count is awaited
    std::shared_ptr<GridTotalsTask> m_task;

    // Reading the page after (and before) the one shown, and counting, off the GUI thread: each
    // on a thread and a connection of its own, kept from one read (or count) to the next.
    std::unique_ptr<GridConnectionThread> m_fetcher;
    std::unique_ptr<GridConnectionThread> m_counter;
    mutable QSet<int> m_fetching;
    mutable QSet<int> m_wanted; // pages the view waits for (their neighbours follow them)
    quint64 m_pageGeneration = 0;

    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useCounter = 0;
    mutable int m_pagesFetched = 0;
    mutable QString m_fetchError; // the first page read that failed since the last open, refresh or sort
};

} // namespace toreval
