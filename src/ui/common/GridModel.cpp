#include "GridModel.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/ExclusiveUse.h"
#include "db/GridReader.h"

#include <QBrush>
#include <QSqlField>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace toreval {

namespace {

} // namespace

// A thread with a connection of its own to a grid's database: opened when first needed, kept
// from one read to the next, closed (on its own thread) for a restore or a compaction
// (ExclusiveUse) and when the grid goes. Not the application's global pool: painting hands
// parts of its work to that pool and waits for them, so a read running there would hold up
// every paint until it ends.
class GridConnectionThread
{
public:
    explicit GridConnectionThread(const QString &name)
    {
        m_thread.setObjectName(name);
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        m_releaser = ExclusiveUse::addReleaser([context = m_context, db = m_db](const QString &key) {
            QMetaObject::invokeMethod(
                context,
                [db, key]() {
                    if (*db && Database::targetKey((*db)->spec()) == key)
                        db->reset();
                },
                Qt::QueuedConnection);
        });
    }
    ~GridConnectionThread()
    {
        ExclusiveUse::removeReleaser(m_releaser);
        QMetaObject::invokeMethod(m_context, [db = m_db]() { db->reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    // Runs work on the thread, in turn, with the connection to the database of spec (opened
    // when there is none, readied for reading while the user waits). The connection is null
    // when it cannot be opened (openError says why); work may drop it.
    void post(const ConnectionSpec &spec,
              std::function<void(std::unique_ptr<Database> &db, const QString &openError)> work)
    {
        QMetaObject::invokeMethod(
            m_context,
            [db = m_db, spec, work = std::move(work)]() {
                QString error;
                if (*db && Database::targetKey((*db)->spec()) != Database::targetKey(spec))
                    db->reset();
                if (!*db) {
                    *db = Database::open(spec, &error);
                    try {
                        if (*db)
                            GridReader::prepareInteractive(**db);
                    } catch (const DbError &) {
                        // Read with the server's own settings.
                    }
                }
                work(*db, error);
            },
            Qt::QueuedConnection);
    }

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    std::shared_ptr<std::unique_ptr<Database>> m_db = std::make_shared<std::unique_ptr<Database>>();
    int m_releaser = 0;
};

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel()
{
    cancelTotals();
}

void GridModel::dropPages()
{
    m_pages.clear();
    m_fetching.clear();
    m_wanted.clear();
    ++m_pageGeneration;
}

void GridModel::fetchAhead(int index) const
{
    if (!m_totalsInBackground || !m_db || index < 0 || m_pages.contains(index) || m_fetching.contains(index))
        return;
    if (qint64(index) * kPageSize >= m_rowCount && !m_totalsPending)
        return;
    auto *self = const_cast<GridModel *>(this);
    if (!m_fetcher)
        self->m_fetcher = std::make_unique<GridConnectionThread>(QStringLiteral("GridModel fetch-ahead"));
    self->m_fetching.insert(index);
    const quint64 generation = m_pageGeneration;
    // The next page is read on a connection of its own, so that scrolling on
    // finds it in hand instead of waiting for the server.
    m_fetcher->post(m_db->spec(), [self, source = m_source, order = orderClause(), index,
                                   generation](std::unique_ptr<Database> &db, const QString &) {
        QVector<QVector<QVariant>> rows;
        bool ok = false;
        try {
            if (db) {
                rows = GridReader(*db, source).page(order, qint64(index) * kPageSize, kPageSize);
                ok = true;
            }
        } catch (const DbError &) {
            db.reset(); // opened again for the next page; the view reads this one itself
        }
        QMetaObject::invokeMethod(
            self, [self, index, generation, ok, rows]() { self->pageArrived(index, generation, ok, rows); },
            Qt::QueuedConnection);
    });
}

void GridModel::pageArrived(int index, quint64 generation, bool ok, const QVector<QVector<QVariant>> &rows)
{
    if (generation != m_pageGeneration)
        return; // read for a statement or order the grid no longer shows
    m_fetching.remove(index);
    const bool wanted = m_wanted.remove(index);
    if (m_pages.contains(index))
        return;
    qsizetype count = rows.size();
    if (ok) {
        storePage(index, rows);
    } else if (wanted && m_db && ExclusiveUse::inForce(Database::targetKey(m_db->spec()))) {
        // The database is being restored or compacted: asked again once that is over.
        m_wanted.insert(index);
        QTimer::singleShot(200, this, [this, index, generation]() {
            if (generation == m_pageGeneration && m_wanted.contains(index) && !m_pages.contains(index))
                fetchAhead(index);
        });
        return;
    } else if (wanted) {
        // The view waits for it: read here, once, so that a failure is reported.
        const Page *p = page(index);
        count = p ? p->rows.size() : 0;
    } else {
        return; // read ahead only: the view reads it when it gets there
    }
    if (wanted) {
        fetchAhead(index + 1);
        fetchAhead(index - 1);
    }
    const int first = index * kPageSize;
    const int last = std::min<qint64>(m_rowCount, qint64(first) + count) - 1;
    if (first <= last && !m_columns.isEmpty())
        emit dataChanged(this->index(first, 0), this->index(last, int(m_columns.size()) - 1));
}

// ---------------------------------------------------------------- columns

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    mapColumns();
    endResetModel();
    if (isOpen())
        computeSums();
    emit footerChanged();
}

void GridModel::setColumn(int column, const GridColumn &c)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column] = c;
    mapColumns();
    if (isOpen() && c.footerType == GridColumn::FooterSum) {
        const int f = m_columnField.value(column, -1);
        if (f >= 0 && !m_sums.contains(m_record.fieldName(f).toLower()))
            computeSums();
    }
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (m_rowCount > 0)
        emit dataChanged(index(0, column), index(m_rowCount - 1, column));
    emit footerChanged();
}

void GridModel::mapColumns()
{
    m_columnField.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnField[i] = fieldIndex(m_columns.at(i).fieldName);
}

// ---------------------------------------------------------------- statement

void GridModel::resetState()
{
    cancelTotals();
    m_db = nullptr;
    m_source = RowSource();
    m_record = QSqlRecord();
    m_fieldIndex.clear();
    m_ambiguous.clear();
    m_idField = -1;
    m_rowCount = 0;
    m_sort.clear();
    m_sums.clear();
    dropPages();
    m_pagesFetched = 0;
    m_fetchError.clear();
}

bool GridModel::open(Database &db, const RowSource &source, QString *error)
{
    beginResetModel();
    resetState();
    m_source = source;
    m_db = &db;
    try {
        if (m_totalsInBackground && !m_source.key.isEmpty()) {
            // A list that names its key needs no field of it for the order of its first page,
            // and that page tells its fields: one statement for the grid to paint.
            QSqlRecord fields;
            QVector<QVector<QVariant>> rows = rowReader().page(orderClause(), 0, kPageSize, &fields);
            applyFields(fields);
            mapColumns();
            startTotals(&rows);
        } else {
            readFields();
            mapColumns();
            if (m_totalsInBackground)
                startTotals();
            else
                countRowsAndSums();
        }
    } catch (const DbError &e) {
        resetState();
        mapColumns();
        endResetModel();
        emit footerChanged();
        if (error)
            *error = e.text();
        return false;
    }
    endResetModel();
    emit footerChanged();
    return true;
}

void GridModel::close()
{
    beginResetModel();
    resetState();
    mapColumns();
    endResetModel();
    emit footerChanged();
}

bool GridModel::refresh(QString *error)
{
    if (!m_db)
        return false;
    beginResetModel();
    dropPages();
    m_pagesFetched = 0;
    m_fetchError.clear();
    m_sums.clear();
    try {
        if (m_totalsInBackground)
            startTotals();
        else
            countRowsAndSums();
    } catch (const DbError &e) {
        cancelTotals();
        m_rowCount = 0;
        endResetModel();
        emit footerChanged();
        if (error)
            *error = e.text();
        return false;
    }
    endResetModel();
    emit footerChanged();
    return true;
}

void GridModel::readFields()
{
    // The statement's fields, without reading a row.
    applyFields(GridReader(*m_db, m_source).fields());
}

void GridModel::applyFields(const QSqlRecord &fields)
{
    m_record = fields;
    QHash<QString, int> counts;
    for (int i = 0; i < m_record.count(); ++i) {
        const QString lower = m_record.fieldName(i).toLower();
        counts[lower] += 1;
        if (!m_fieldIndex.contains(lower))
            m_fieldIndex.insert(lower, i);
    }
    // Fields named twice cannot be named in an ORDER BY; only a unique F_ID
    // serves as the tie-breaker that keeps pages apart.
    const auto id = m_fieldIndex.constFind(QStringLiteral("f_id"));
    m_idField = (id != m_fieldIndex.constEnd() && counts.value(QStringLiteral("f_id")) == 1) ? id.value() : -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > 1)
            m_ambiguous.insert(it.key());
    }
}

void GridModel::setRowCountFrom(qint64 count)
{
    m_rowCount = int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

void GridModel::countRowsAndSums()
{
    // One pass over the rows for the count and every footer sum; the sums
    // fall back to their own statements when one of them cannot be computed.
    QStringList fields;
    QList<int> fieldIdx;
    sumFields(&fields, &fieldIdx);
    const GridReader::Totals t = GridReader(*m_db, m_source).totals(fields);
    setRowCountFrom(t.count);
    for (auto it = t.sums.cbegin(); it != t.sums.cend(); ++it)
        m_sums.insert(it.key(), it.value());
}

void GridModel::startTotals(QVector<QVector<QVariant>> *firstRows)
{
    cancelTotals();
    // The first page now (unless it is in hand), so that the grid paints at once; a result
    // that fits in it is counted already.
    dropPages();
    const Page &first =
        storePage(0, firstRows ? std::move(*firstRows) : rowReader().page(orderClause(), 0, kPageSize));
    ++m_pagesFetched;
    m_rowCount = int(first.rows.size());
    QStringList fields;
    QList<int> fieldIdx;
    sumFields(&fields, &fieldIdx);
    // A result that fits in the first page is summed from its rows.
    if (m_rowCount < kPageSize && sumsFromRows(first.rows, fieldIdx, fields))
        return;
    auto task = std::make_shared<GridTotalsTask>(m_db->spec(), m_source, fields);
    m_task = task;
    m_totalsPending = true;
    const quint64 generation = ++m_generation;
    fetchAhead(1);
    GridModel *self = this;
    if (!m_counter)
        m_counter = std::make_unique<GridConnectionThread>(QStringLiteral("GridModel totals"));
    // Counted on the model's own counting connection, kept for the next count.
    m_counter->post(m_db->spec(), [task, generation, self](std::unique_ptr<Database> &db, const QString &openError) {
        GridReader::Totals t;
        QString error = openError;
        bool ok = false;
        if (db) {
            ok = task->run(*db, &t, &error);
            if (!ok || task->cancelSent())
                db.reset();
        }
        // Posted only while the model still waits for this count.
        task->deliver([&]() {
            QMetaObject::invokeMethod(
                self, [self, generation, ok, t]() { self->totalsArrived(generation, ok, t.count, t.sums); },
                Qt::QueuedConnection);
        });
    });
}

bool GridModel::sumsFromRows(const QVector<QVector<QVariant>> &rows, const QList<int> &fieldIdx,
                             const QStringList &fields)
{
    QHash<QString, QVariant> sums;
    for (int i = 0; i < fields.size(); ++i) {
        const int f = fieldIdx.at(i);
        qlonglong whole = 0;
        double real = 0;
        bool anyReal = false, any = false;
        for (const QVector<QVariant> &row : rows) {
            const QVariant &v = row.value(f);
            if (v.isNull())
                continue;
            switch (v.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::Bool:
                whole += v.toLongLong();
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                real += v.toDouble();
                anyReal = true;
                break;
            default:
                return false; // a text or another value: the engine sums it
            }
            any = true;
        }
        if (!any)
            sums.insert(fields.at(i), QVariant(QMetaType::fromType<double>())); // as the engine's null sum
        else if (anyReal)
            sums.insert(fields.at(i), real + double(whole));
        else
            sums.insert(fields.at(i), whole);
    }
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        m_sums.insert(it.key(), it.value());
    return true;
}

void GridModel::cancelTotals()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    m_totalsPending = false;
    ++m_generation;
}

void GridModel::totalsArrived(quint64 generation, bool ok, qint64 count, const QHash<QString, QVariant> &sums)
{
    if (generation != m_generation || !m_totalsPending || !m_db)
        return; // the count of a statement the grid no longer shows
    if (!ok && ExclusiveUse::inForce(Database::targetKey(m_db->spec()))) {
        // Stopped by a restore or a compaction that has the database now: counted after it.
        QTimer::singleShot(200, this, [this, generation, count, sums]() { totalsArrived(generation, false, count, sums); });
        return;
    }
    m_totalsPending = false;
    m_task.reset();
    qint64 n = count;
    QHash<QString, QVariant> s = sums;
    if (!ok) {
        // Another connection could not read it (a work table of this one): count here.
        try {
            QStringList fields;
            QList<int> fieldIdx;
            sumFields(&fields, &fieldIdx);
            const GridReader::Totals t = GridReader(*m_db, m_source).totals(fields);
            n = t.count;
            s = t.sums;
        } catch (const DbError &e) {
            if (m_fetchError.isEmpty()) {
                m_fetchError = e.text();
                emit fetchFailed(e.text());
            }
            n = m_rowCount;
        }
    }
    const int rows = int(std::min<qint64>(n, std::numeric_limits<int>::max()));
    if (rows > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, rows - 1);
        m_rowCount = rows;
        endInsertRows();
    } else if (rows < m_rowCount) {
        beginRemoveRows(QModelIndex(), rows, m_rowCount - 1);
        m_rowCount = rows;
        endRemoveRows();
    }
    for (auto it = s.cbegin(); it != s.cend(); ++it)
        m_sums.insert(it.key(), it.value());
    emit footerChanged();
    emit totalsChanged();
}

bool GridModel::waitForTotals(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_totalsPending) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void GridModel::sumFields(QStringList *fields, QList<int> *fieldIdx) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).footerType != GridColumn::FooterSum)
            continue;
        const int f = m_columnField.value(c, -1);
        if (f < 0)
            continue;
        const QString lower = m_record.fieldName(f).toLower();
        if (m_ambiguous.contains(lower))
            continue;
        if (!fields->contains(lower) && !m_sums.contains(lower)) {
            *fields << lower;
            *fieldIdx << f;
        }
    }
}

void GridModel::computeSums()
{
    if (!m_db || m_totalsPending)
        return; // sums that are being worked out arrive with the count
    QStringList fields;
    QList<int> fieldIdx;
    sumFields(&fields, &fieldIdx);
    if (fields.isEmpty())
        return;
    const GridReader::Totals t = GridReader(*m_db, m_source).sums(fields);
    for (auto it = t.sums.cbegin(); it != t.sums.cend(); ++it)
        m_sums.insert(it.key(), it.value());
}


QString GridModel::orderClause() const
{
    return GridReader::orderClause(orderKeys());
}

QList<SortKey> GridModel::orderKeys() const
{
    // The sort, else the list's own order, ending in the list's key (F_ID for a list that names
    // none), so that pages read apart neither repeat nor skip a row. A list without either (a
    // joined or grouped result) ends a sort in every other field; unsorted it comes as it comes.
    QList<SortKey> sort;
    for (const SortKey &k : m_sort) {
        const int f = uniqueFieldIndex(k.field);
        if (f >= 0)
            sort << SortKey{m_record.fieldName(f), k.descending};
    }
    RowSource keyed = m_source;
    if (keyed.key.isEmpty() && m_idField >= 0)
        keyed.keyedBy({m_record.fieldName(m_idField)});
    QStringList others;
    for (int f = 0; f < m_record.count(); ++f) {
        if (!m_ambiguous.contains(m_record.fieldName(f).toLower()))
            others << m_record.fieldName(f);
    }
    return keyed.pagingOrder(sort, others);
}

GridReader GridModel::rowReader() const
{
    return GridReader(*m_db, m_source);
}

bool GridModel::setSort(const QList<SortKey> &keys, QString *error)
{
    QList<SortKey> valid;
    for (const SortKey &k : keys) {
        if (!isOpen() || uniqueFieldIndex(k.field) >= 0)
            valid << k;
    }
    if (!isOpen()) {
        m_sort = valid;
        return true;
    }
    const QList<SortKey> old = m_sort;
    beginResetModel();
    m_sort = valid;
    dropPages();
    m_pagesFetched = 0;
    m_fetchError.clear();
    // Read the first page now, so that a failing order is reported here.
    try {
        rowReader().page(orderClause(), 0, 1);
    } catch (const DbError &e) {
        m_sort = old;
        endResetModel();
        if (error)
            *error = e.text();
        return false;
    }
    endResetModel();
    return true;
}

// ---------------------------------------------------------------- rows

const GridModel::Page *GridModel::page(int index) const
{
    auto it = m_pages.find(index);
    if (it != m_pages.end()) {
        it->lastUse = ++m_useCounter;
        return &it.value();
    }
    if (!m_db)
        return nullptr;
    Page p;
    try {
        p.rows = rowReader().page(orderClause(), qint64(index) * kPageSize, kPageSize);
    } catch (const DbError &e) {
        // Kept empty so that painting does not retry on every frame; a
        // refresh reads it again.
        if (m_fetchError.isEmpty()) {
            m_fetchError = e.text();
            emit const_cast<GridModel *>(this)->fetchFailed(e.text());
        }
    }
    ++m_pagesFetched;
    const Page *stored = &storePage(index, std::move(p.rows));
    fetchAhead(index + 1);
    fetchAhead(index - 1);
    return stored;
}

const GridModel::Page &GridModel::storePage(int index, QVector<QVector<QVariant>> rows) const
{
    Page p;
    p.rows = std::move(rows);
    if (m_colorHook) {
        p.colors.reserve(p.rows.size());
        for (const QVector<QVariant> &row : std::as_const(p.rows))
            p.colors.push_back(m_colorHook(makeRecord(row)));
    }
    p.lastUse = ++m_useCounter;
    while (m_pages.size() >= kMaxCachedPages) {
        auto oldest = m_pages.begin();
        for (auto j = m_pages.begin(); j != m_pages.end(); ++j) {
            if (j->lastUse < oldest->lastUse)
                oldest = j;
        }
        m_pages.erase(oldest);
    }
    return m_pages.insert(index, std::move(p)).value();
}

const GridModel::Page *GridModel::shownPage(int index) const
{
    if (!m_totalsInBackground || !m_db)
        return page(index);
    auto it = m_pages.find(index);
    if (it == m_pages.end()) {
        // Far from the pages in hand (a jump to the end, the scroll bar dragged): read off the
        // GUI thread; the rows show empty until the page arrives.
        m_wanted.insert(index);
        fetchAhead(index);
        return nullptr;
    }
    it->lastUse = ++m_useCounter;
    const Page *p = &it.value();
    fetchAhead(index + 1);
    fetchAhead(index - 1);
    return p;
}

const QVector<QVariant> *GridModel::shownRowValues(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const Page *p = shownPage(row / kPageSize);
    const int r = row % kPageSize;
    return p && r < p->rows.size() ? &p->rows.at(r) : nullptr;
}

bool GridModel::rowReady(int row) const
{
    return !m_totalsInBackground || !m_db || row < 0 || row >= m_rowCount || m_pages.contains(row / kPageSize);
}

void GridModel::requestRow(int row) const
{
    if (!rowReady(row))
        shownPage(row / kPageSize);
}

const QVector<QVariant> *GridModel::rowValues(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return nullptr;
    const Page *p = page(row / kPageSize);
    if (!p)
        return nullptr;
    const int r = row % kPageSize;
    return r < p->rows.size() ? &p->rows.at(r) : nullptr;
}

QStringList GridModel::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names << m_record.fieldName(i);
    return names;
}

int GridModel::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.trimmed().toLower(), -1);
}

int GridModel::uniqueFieldIndex(const QString &name) const
{
    const QString lower = name.trimmed().toLower();
    return m_ambiguous.contains(lower) ? -1 : m_fieldIndex.value(lower, -1);
}

QVariant GridModel::value(int row, int field) const
{
    const QVector<QVariant> *r = rowValues(row);
    if (!r || field < 0 || field >= r->size())
        return QVariant();
    return r->at(field);
}

QVariant GridModel::value(int row, const QString &field) const
{
    // A field named twice gives the first of them.
    const int f = fieldIndex(field);
    return f < 0 ? QVariant() : value(row, f);
}

QSqlRecord GridModel::makeRecord(const QVector<QVariant> &values) const
{
    QSqlRecord rec = m_record;
    for (int i = 0; i < values.size() && i < rec.count(); ++i)
        rec.setValue(i, values.at(i));
    return rec;
}

QSqlRecord GridModel::record(int row) const
{
    const QVector<QVariant> *r = rowValues(row);
    return r ? makeRecord(*r) : QSqlRecord();
}

QString GridModel::cellText(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const int f = m_columnField.value(column, -1);
    if (f < 0)
        return QString();
    return gridcell::displayText(value(row, f), m_columns.at(column).displayFormat);
}

QVariant GridModel::footerSum(int column) const
{
    const int f = m_columnField.value(column, -1);
    if (f < 0)
        return QVariant();
    return m_sums.value(m_record.fieldName(f).toLower());
}

QString GridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn &c = m_columns.at(column);
    if (c.footerType == GridColumn::FooterSum) {
        const QVariant sum = footerSum(column);
        if (!sum.isValid())
            return QString(); // closed, no such field, or the column cannot be summed
    }
    return gridcell::footerText(c, footerSum(column));
}

Qt::Alignment GridModel::footerAlignment(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return Qt::AlignLeft | Qt::AlignVCenter;
    const GridColumn &c = m_columns.at(column);
    return gridcell::alignmentFlags(c.alignment, c.footerType == GridColumn::FooterSum);
}

void GridModel::setRowColorHook(GridRowColorHook hook)
{
    m_colorHook = std::move(hook);
    // Colours are worked out when a page is read.
    beginResetModel();
    dropPages();
    endResetModel();
}

GridRowColors GridModel::rowColors(const QSqlRecord &record) const
{
    return m_colorHook ? m_colorHook(record) : GridRowColors();
}

GridRowColors GridModel::rowColors(int row) const
{
    if (!m_colorHook || row < 0 || row >= m_rowCount)
        return GridRowColors();
    const Page *p = page(row / kPageSize);
    const int r = row % kPageSize;
    return (p && r < p->colors.size()) ? p->colors.at(r) : GridRowColors();
}

// ---------------------------------------------------------------- search

int GridModel::locate(const QString &field, const QVariant &value, QString *error) const
{
    const int f = uniqueFieldIndex(field);
    if (!m_db || f < 0 || m_rowCount == 0)
        return -1;
    try {
        const qint64 row = rowReader().position(orderClause(), m_record.fieldName(f), value) - 1;
        return (row >= 0 && row < m_rowCount) ? int(row) : -1;
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return -1;
    }
}

int GridModel::locatePrefix(const QString &field, const QString &prefix, QString *error) const
{
    const int f = uniqueFieldIndex(field);
    if (!m_db || f < 0 || m_rowCount == 0 || prefix.isEmpty())
        return -1;
    try {
        const qint64 row = rowReader().prefixPosition(orderClause(), m_record.fieldName(f), prefix) - 1;
        return (row >= 0 && row < m_rowCount) ? int(row) : -1;
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return -1;
    }
}

bool GridModel::openRowStream(QSqlQuery *query, QString *error) const
{
    if (!m_db)
        return false;
    try {
        *query = rowReader().openStream(orderClause());
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

RowSource GridModel::orderedSource() const
{
    return m_source.withOrder(orderKeys());
}

bool GridModel::forEachRow(const std::function<bool(const QSqlRecord &)> &fn, QString *error) const
{
    if (!m_db)
        return false;
    try {
        // One ordered stream: no page is read twice, whatever the size.
        rowReader().stream(orderClause(), fn);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

// ---------------------------------------------------------------- model

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return QVariant();
    const int column = index.column();
    // What the view shows never waits for a page read elsewhere (an empty row until it comes).
    const auto shown = [&]() -> QVariant {
        const int f = m_columnField.value(column, -1);
        const QVector<QVariant> *r = f < 0 ? nullptr : shownRowValues(index.row());
        return r && f < r->size() ? r->at(f) : QVariant();
    };
    const auto shownColors = [&]() {
        if (!m_colorHook)
            return GridRowColors();
        const Page *p = shownPage(index.row() / kPageSize);
        const int r = index.row() % kPageSize;
        return (p && r < p->colors.size()) ? p->colors.at(r) : GridRowColors();
    };
    switch (role) {
    case Qt::DisplayRole:
        if (m_columnField.value(column, -1) < 0)
            return QString();
        return gridcell::displayText(shown(), m_columns.at(column).displayFormat);
    case Qt::TextAlignmentRole: {
        const GridColumn &c = m_columns.at(column);
        bool numeric = false;
        if (c.alignment == GridColumn::AlignAuto)
            numeric = gridcell::isNumeric(shown());
        return QVariant::fromValue(int(gridcell::alignmentFlags(c.alignment, numeric)));
    }
    case Qt::ForegroundRole: {
        const QColor c = shownColors().foreground;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor c = shownColors().background;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::UserRole:
        return value(index.row(), m_columnField.value(column, -1));
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section >= 0 && section < m_rowCount)
            return section + 1;
        return QVariant();
    }
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_columns.at(section).caption;
    case Qt::ToolTipRole:
        return m_columns.at(section).captionText();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(int(Qt::AlignCenter));
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace toreval
