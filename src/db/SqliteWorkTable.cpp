#include "SqliteWorkTable.h"

#include "DbError.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace toreval {

// Row and cell operations on a content, shared by the C++ side and the module's SQL side.
struct WorkTableAccess
{
    using Cell = WorkTableContent::Cell;
    using Mask = WorkTableContent::Mask;
    static constexpr Mask Alive = 1;

    static bool alive(const WorkTableContent &t, qsizetype row) { return t.m_masks[size_t(row)] & Alive; }
    static qsizetype aliveCount(const WorkTableContent &t) { return t.m_alive; }
    static qint64 key(const WorkTableContent &t, qsizetype row) { return t.m_keys[size_t(row)]; }
    // One past the largest key (1 for an empty table).
    static qint64 nextKey(const WorkTableContent &t) { return t.m_keys.empty() ? 1 : t.m_keys.back() + 1; }
    static bool has(const WorkTableContent &t, qsizetype row, int column)
    {
        return t.m_masks[size_t(row)] & (Mask(1) << column);
    }
    static bool isReal(const WorkTableContent &t, qsizetype row, int column)
    {
        return t.m_masks[size_t(row)] & (Mask(1) << (16 + column));
    }
    static Cell cell(const WorkTableContent &t, qsizetype row, int column)
    {
        return t.m_values[size_t(t.valueIndex(row, column))];
    }

    // Position of `key` among the rows (sorted by key), or where it would be inserted.
    static qsizetype lowerBound(const WorkTableContent &t, qint64 key)
    {
        return std::lower_bound(t.m_keys.begin(), t.m_keys.end(), key) - t.m_keys.begin();
    }
    // The row of `key` (alive or not), or -1.
    static qsizetype find(const WorkTableContent &t, qint64 key)
    {
        const qsizetype i = lowerBound(t, key);
        return i < qsizetype(t.m_keys.size()) && t.m_keys[size_t(i)] == key ? i : -1;
    }
    static qsizetype firstAlive(const WorkTableContent &t, qsizetype from)
    {
        while (from < qsizetype(t.m_keys.size()) && !alive(t, from))
            ++from;
        return from;
    }

    // Gives the row `row` the cells `cells` (column 1 upwards; null ones absent from `mask`).
    // The values go to the end of the value store; the earlier ones of the row stay unused.
    static void writeRow(WorkTableContent &t, qsizetype row, Mask mask, const Cell *cells)
    {
        t.m_offsets[size_t(row)] = qsizetype(t.m_values.size());
        t.m_masks[size_t(row)] = mask | Alive;
        for (int c = 1; c < t.m_columns; ++c) {
            if (mask & (Mask(1) << c))
                t.m_values.push_back(cells[c]);
        }
    }
    // Adds a row of key `key` at its place in key order (or revives a deleted row of that key).
    static void insertRow(WorkTableContent &t, qint64 key, Mask mask, const Cell *cells)
    {
        qsizetype row = t.m_keys.empty() || key > t.m_keys.back() ? qsizetype(t.m_keys.size()) : lowerBound(t, key);
        if (row == qsizetype(t.m_keys.size()) || t.m_keys[size_t(row)] != key) {
            t.m_keys.insert(t.m_keys.begin() + row, key);
            t.m_masks.insert(t.m_masks.begin() + row, 0);
            t.m_offsets.insert(t.m_offsets.begin() + row, 0);
        }
        writeRow(t, row, mask, cells);
        ++t.m_alive;
    }
    static void deleteRow(WorkTableContent &t, qsizetype row)
    {
        if (alive(t, row)) {
            t.m_masks[size_t(row)] = 0;
            --t.m_alive;
        }
    }
};

WorkTableContent::WorkTableContent(int columns) : m_columns(columns)
{
    if (columns < 1 || columns > kWorkTableMaxColumns)
        throw DbError(QStringLiteral("工作表的列数无效：%1").arg(columns));
}

void WorkTableContent::addRow(qint64 key)
{
    if (!m_keys.empty() && key <= m_keys.back())
        m_sorted = false;
    m_keys.push_back(key);
    m_masks.push_back(WorkTableAccess::Alive);
    m_offsets.push_back(qsizetype(m_values.size()));
    ++m_alive;
}

qsizetype WorkTableContent::valueIndex(qsizetype row, int column) const
{
    const Mask below = m_masks[size_t(row)] & 0xffffu & ((Mask(1) << column) - 1) & ~Mask(1);
    return m_offsets[size_t(row)] + std::popcount(below);
}

void WorkTableContent::set(int column, Cell value, bool real)
{
    if (m_keys.empty() || column < 1 || column >= m_columns)
        throw DbError(QStringLiteral("工作表的单元格无效：第 %1 列").arg(column));
    // The cells of the last row are the last values, in column order.
    const qsizetype row = qsizetype(m_keys.size()) - 1;
    const qsizetype at = valueIndex(row, column);
    Mask &mask = m_masks.back();
    if (mask & (Mask(1) << column))
        m_values[size_t(at)] = value;
    else
        m_values.insert(m_values.begin() + at, value);
    mask |= Mask(1) << column;
    if (real)
        mask |= Mask(1) << (16 + column);
    else
        mask &= ~(Mask(1) << (16 + column));
}

void WorkTableContent::sortByKey()
{
    if (m_sorted)
        return;
    std::vector<qsizetype> order(m_keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return m_keys[size_t(a)] < m_keys[size_t(b)]; });
    std::vector<qint64> keys(m_keys.size());
    std::vector<Mask> masks(m_keys.size());
    std::vector<qsizetype> offsets(m_keys.size());
    for (size_t i = 0; i < order.size(); ++i) {
        keys[i] = m_keys[size_t(order[i])];
        masks[i] = m_masks[size_t(order[i])];
        offsets[i] = m_offsets[size_t(order[i])];
        if (i > 0 && keys[i] == keys[i - 1])
            throw DbError(QStringLiteral("工作表的键重复：%1").arg(keys[i]));
    }
    m_keys.swap(keys);
    m_masks.swap(masks);
    m_offsets.swap(offsets);
    m_sorted = true;
}

namespace {

using Access = WorkTableAccess;

// A table of the connection: its columns and its rows. It lives as long as the table exists
// (from create to drop), whatever SQLite does with its virtual-table objects meanwhile.
struct TableData
{
    QList<QByteArray> names;
    std::vector<bool> integer; // the column's declared type is a whole number
    std::shared_ptr<WorkTableContent> content;
};

// The module's state on one connection.
struct Module
{
    sqlite3 *handle = nullptr;
    QHash<QString, std::shared_ptr<TableData>> tables; // by lower-case name
};

std::mutex g_modulesMutex;
std::unordered_map<sqlite3 *, Module *> g_modules;

struct VTable : sqlite3_vtab
{
    Module *module = nullptr;
    std::shared_ptr<TableData> data;
};

struct Cursor : sqlite3_vtab_cursor
{
    std::shared_ptr<WorkTableContent> content;
    qsizetype row = 0;
    qsizetype end = 0;
};

int fail(sqlite3_vtab *vtab, int rc, const QString &message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
    return rc;
}

// Creates (create = true) or reconnects to a table. argv: module, schema, table, column definitions.
int connectTable(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **error,
                 bool create)
{
    auto *module = static_cast<Module *>(aux);
    const QString name = QString::fromUtf8(argv[2]).toLower();
    std::shared_ptr<TableData> data = create ? nullptr : module->tables.value(name);
    if (!data) {
        const int columns = argc - 3;
        if (columns < 1 || columns > kWorkTableMaxColumns) {
            *error = sqlite3_mprintf("work table %s: 1 to %d columns", argv[2], kWorkTableMaxColumns);
            return SQLITE_ERROR;
        }
        data = std::make_shared<TableData>();
        for (int i = 3; i < argc; ++i) {
            const QByteArray def = QByteArray(argv[i]).trimmed();
            const qsizetype blank = def.indexOf(' ');
            data->names << (blank < 0 ? def : def.left(blank));
            data->integer.push_back(def.toLower().mid(blank < 0 ? def.size() : blank).contains("int"));
        }
        data->content = std::make_shared<WorkTableContent>(columns);
        module->tables.insert(name, data);
    }
    QByteArray declaration = "create table x(";
    for (qsizetype i = 0; i < data->names.size(); ++i)
        declaration += (i ? ", " : "") + data->names.at(i) + (data->integer[size_t(i)] ? " integer" : " real");
    declaration += ")";
    const int rc = sqlite3_declare_vtab(db, declaration.constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *vtab = new VTable;
    vtab->module = module;
    vtab->data = data;
    *out = vtab;
    return SQLITE_OK;
}

int xCreate(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **error)
{
    return connectTable(db, aux, argc, argv, out, error, true);
}

int xConnect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **error)
{
    return connectTable(db, aux, argc, argv, out, error, false);
}

int xDisconnect(sqlite3_vtab *vtab)
{
    sqlite3_free(vtab->zErrMsg);
    delete static_cast<VTable *>(vtab);
    return SQLITE_OK;
}

int xDestroy(sqlite3_vtab *vtab)
{
    auto *t = static_cast<VTable *>(vtab);
    for (auto it = t->module->tables.begin(); it != t->module->tables.end(); ++it) {
        if (it.value() == t->data) {
            t->module->tables.erase(it);
            break;
        }
    }
    return xDisconnect(vtab);
}

// Plans: the row of one key (a binary search), or every row in key order.
int xBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    const auto *t = static_cast<VTable *>(vtab);
    // Sized as SQLite sizes a table it has no statistics of (about a million rows) unless it is
    // larger: the plans then stay those of an ordinary table, whatever the table holds when a
    // statement is prepared (the grid's statements outlive a run).
    const double rows = double(std::max<qsizetype>(Access::aliveCount(*t->data->content), qsizetype(1) << 20));
    int eq = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_EQ && (c.iColumn == 0 || c.iColumn == -1)) {
            eq = i;
            break;
        }
    }
    if (eq >= 0) {
        info->aConstraintUsage[eq].argvIndex = 1;
        info->aConstraintUsage[eq].omit = 1;
        info->idxNum = 1;
        info->estimatedCost = 1 + std::log2(rows + 1);
        info->estimatedRows = 1;
        info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    } else {
        info->idxNum = 0;
        info->estimatedCost = rows;
        info->estimatedRows = sqlite3_int64(rows);
    }
    if (info->nOrderBy == 1 && (info->aOrderBy[0].iColumn == 0 || info->aOrderBy[0].iColumn == -1)
        && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    *out = new Cursor;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<Cursor *>(cursor);
    return SQLITE_OK;
}

// A value as a key: a whole number, or a double that is one.
bool keyOf(sqlite3_value *v, qint64 *key)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        *key = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (d >= -9.2e18 && d <= 9.2e18 && d == std::floor(d)) {
            *key = qint64(d);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

int xFilter(sqlite3_vtab_cursor *cursor, int idxNum, const char *, int argc, sqlite3_value **argv)
{
    auto *c = static_cast<Cursor *>(cursor);
    c->content = static_cast<VTable *>(cursor->pVtab)->data->content;
    const WorkTableContent &t = *c->content;
    c->row = c->end = 0;
    if (idxNum == 1 && argc == 1) {
        qint64 key = 0;
        if (!keyOf(argv[0], &key))
            return SQLITE_OK;
        const qsizetype row = Access::find(t, key);
        if (row >= 0 && Access::alive(t, row)) {
            c->row = row;
            c->end = row + 1;
        }
        return SQLITE_OK;
    }
    c->end = t.rows();
    c->row = Access::firstAlive(t, 0);
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor *cursor)
{
    auto *c = static_cast<Cursor *>(cursor);
    c->row = Access::firstAlive(*c->content, c->row + 1);
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor *cursor)
{
    const auto *c = static_cast<Cursor *>(cursor);
    return c->row >= c->end || c->row >= c->content->rows();
}

int xColumn(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int column)
{
    const auto *c = static_cast<Cursor *>(cursor);
    const WorkTableContent &t = *c->content;
    if (column == 0)
        sqlite3_result_int64(context, Access::key(t, c->row));
    else if (!Access::has(t, c->row, column))
        sqlite3_result_null(context);
    else if (Access::isReal(t, c->row, column))
        sqlite3_result_double(context, Access::cell(t, c->row, column).real);
    else
        sqlite3_result_int64(context, Access::cell(t, c->row, column).integer);
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowid)
{
    const auto *c = static_cast<Cursor *>(cursor);
    *rowid = Access::key(*c->content, c->row);
    return SQLITE_OK;
}

// argv[0]: the old row id (NULL on insert); argv[1]: the new row id; argv[2..]: the columns.
int xUpdate(sqlite3_vtab *vtab, int argc, sqlite3_value **argv, sqlite3_int64 *rowid)
{
    auto *t = static_cast<VTable *>(vtab);
    WorkTableContent &content = *t->data->content;
    qint64 oldKey = 0;
    const bool hasOld = sqlite3_value_type(argv[0]) != SQLITE_NULL;
    if (hasOld && !keyOf(argv[0], &oldKey))
        return SQLITE_OK;
    const qsizetype oldRow = hasOld ? Access::find(content, oldKey) : -1;
    if (argc == 1) {
        if (oldRow >= 0)
            Access::deleteRow(content, oldRow);
        return SQLITE_OK;
    }

    // The new key: the key column, else the row id given, else one past the largest key.
    qint64 key = 0;
    sqlite3_value *keyValue = sqlite3_value_type(argv[2]) != SQLITE_NULL ? argv[2] : argv[1];
    if (sqlite3_value_type(keyValue) == SQLITE_NULL)
        key = Access::nextKey(content);
    else if (!keyOf(keyValue, &key))
        return fail(vtab, SQLITE_MISMATCH, QStringLiteral("%1 必须是整数").arg(QString::fromUtf8(t->data->names.first())));

    Access::Cell cells[kWorkTableMaxColumns] = {};
    Access::Mask mask = 0;
    for (int c = 1; c < content.columns() && c + 2 < argc; ++c) {
        sqlite3_value *v = argv[c + 2];
        const int type = sqlite3_value_numeric_type(v);
        if (type == SQLITE_NULL)
            continue;
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return fail(vtab, SQLITE_MISMATCH,
                        QStringLiteral("%1 只能保存数字").arg(QString::fromUtf8(t->data->names.at(c))));
        mask |= Access::Mask(1) << c;
        qint64 whole = 0;
        if (t->data->integer[size_t(c)] && keyOf(v, &whole)) {
            cells[c].integer = whole;
        } else {
            cells[c].real = sqlite3_value_double(v);
            mask |= Access::Mask(1) << (16 + c);
        }
    }

    if (oldRow >= 0 && key == oldKey) {
        Access::writeRow(content, oldRow, mask, cells);
    } else {
        const qsizetype existing = Access::find(content, key);
        if (existing >= 0 && Access::alive(content, existing))
            return fail(vtab, SQLITE_CONSTRAINT,
                        QStringLiteral("UNIQUE constraint failed: %1").arg(QString::fromUtf8(t->data->names.first())));
        if (oldRow >= 0)
            Access::deleteRow(content, oldRow);
        Access::insertRow(content, key, mask, cells);
    }
    *rowid = key;
    return SQLITE_OK;
}

const sqlite3_module &workModule()
{
    static const sqlite3_module m = [] {
        sqlite3_module x{};
        x.xCreate = xCreate;
        x.xConnect = xConnect;
        x.xBestIndex = xBestIndex;
        x.xDisconnect = xDisconnect;
        x.xDestroy = xDestroy;
        x.xOpen = xOpen;
        x.xClose = xClose;
        x.xFilter = xFilter;
        x.xNext = xNext;
        x.xEof = xEof;
        x.xColumn = xColumn;
        x.xRowid = xRowid;
        x.xUpdate = xUpdate;
        return x;
    }();
    return m;
}

void destroyModule(void *aux)
{
    auto *module = static_cast<Module *>(aux);
    {
        std::lock_guard lock(g_modulesMutex);
        auto it = g_modules.find(module->handle);
        if (it != g_modules.end() && it->second == module)
            g_modules.erase(it);
    }
    delete module;
}

} // namespace

void installWorkTableModule(sqlite3 *handle)
{
    if (!handle)
        throw DbError(QStringLiteral("数据库连接不可用"));
    auto *module = new Module;
    module->handle = handle;
    {
        std::lock_guard lock(g_modulesMutex);
        if (!g_modules.emplace(handle, module).second) {
            delete module;
            return;
        }
    }
    // SQLite owns the module from here: destroyModule runs when the connection closes, or at
    // once when the registration fails.
    if (sqlite3_create_module_v2(handle, "toreval_work", &workModule(), module, destroyModule) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

namespace {

Module *moduleOf(sqlite3 *handle)
{
    std::lock_guard lock(g_modulesMutex);
    auto it = g_modules.find(handle);
    return it != g_modules.end() ? it->second : nullptr;
}

// Runs fn (which must not throw) on the connection's work table under the connection's own lock,
// so that its statements and fn never run at the same time; throws when there is no such table.
template<typename Fn>
void withWorkTable(sqlite3 *handle, const QString &table, Fn &&fn)
{
    Module *module = moduleOf(handle);
    sqlite3_mutex *mutex = sqlite3_db_mutex(handle);
    sqlite3_mutex_enter(mutex);
    const std::shared_ptr<TableData> data = module ? module->tables.value(table.toLower()) : nullptr;
    if (data)
        fn(*data);
    sqlite3_mutex_leave(mutex);
    if (!data)
        throw DbError(QStringLiteral("没有工作表 %1").arg(table));
}

} // namespace

QStringList workTableColumns(sqlite3 *handle, const QString &table)
{
    QStringList names;
    withWorkTable(handle, table, [&](const TableData &data) {
        for (const QByteArray &n : data.names)
            names << QString::fromUtf8(n);
    });
    return names;
}

void replaceWorkTable(sqlite3 *handle, const QString &table, WorkTableContent &&content)
{
    content.sortByKey();
    auto fresh = std::make_shared<WorkTableContent>(std::move(content));
    bool fits = false;
    withWorkTable(handle, table, [&](TableData &data) {
        fits = int(data.names.size()) == fresh->columns();
        if (fits)
            data.content.swap(fresh);
    });
    if (!fits)
        throw DbError(QStringLiteral("工作表 %1 的列数不符").arg(table));
}

} // namespace toreval
