#include "DepreciationRun.h"

#include "BulkReader.h"
#include "BulkWriter.h"
#include "Database.h"
#include "EngineDriver.h"
#include "SqliteNative.h"
#include "SqliteWorkTable.h"

#include <QIODevice>
#include <QLocale>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace toreval {

namespace {

// Columns read from t_Assets by a run, by position.
enum SourceColumn { SrcId, SrcBegDate, SrcOriginValue, SrcEndValue, SrcMethod, SrcUseYears };

const QStringList &sourceColumns()
{
    static const QStringList c = {QStringLiteral("F_ID"),       QStringLiteral("F_begDate"),
                                  QStringLiteral("F_OriginValue"), QStringLiteral("F_EndValue"),
                                  QStringLiteral("F_Method"),   QStringLiteral("F_UseYears")};
    return c;
}

// Columns of tempZJcalc written by a monthly run.
enum MonthTargetColumn { DstMainId, DstCurMonths, DstExtended, DstCurZJ, DstLeijiZJ, DstEndZJ };

QStringList monthTargetColumns()
{
    return {QStringLiteral("F_mainID"), QStringLiteral("F_curMonths"), QStringLiteral("F_extended"),
            QStringLiteral("F_curZJ"),  QStringLiteral("F_leijiZJ"),   QStringLiteral("F_endZJ")};
}

// Columns of tempNDcalc: F_mainID, F_1..F_12 (F_2..F_12 null when all twelve are alike). The view
// adds them up to F_NDzj in the order of the computation, month 1 first, so that the total is the
// same double.
constexpr int YearMonth1 = 1;

QStringList yearTargetColumns()
{
    QStringList c = {QStringLiteral("F_mainID")};
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("F_%1").arg(i);
    return c;
}

// Number of '?' placeholders outside quoted literals.
int placeholderCount(const QString &sql)
{
    int count = 0;
    bool inQuote = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            inQuote = !inQuote;
        else if (c == QLatin1Char('?') && !inQuote)
            ++count;
    }
    return count;
}

// The method of each distinct method text, decided once: a register holds a handful of them.
class MethodCache
{
public:
    DepreciationMethod of(const QString &text)
    {
        if (!m_valid || text != m_text) {
            m_text = text;
            m_method = depreciationMethodOf(text);
            m_valid = true;
        }
        return m_method;
    }

private:
    QString m_text;
    DepreciationMethod m_method = DepreciationMethod::Unrecognised;
    bool m_valid = false;
};

DepreciationAsset assetOf(BulkReader &r, MethodCache &methods)
{
    DepreciationAsset a;
    a.F_begDate = r.toDate(SrcBegDate);
    a.F_OriginValue = r.toDouble(SrcOriginValue);
    a.F_endValue = r.toDouble(SrcEndValue);
    a.F_method = r.toSharedString(SrcMethod);
    a.F_useYears = int(r.toInt(SrcUseYears));
    a.knownMethod = methods.of(a.F_method);
    return a;
}

// SQLite: the computed rows go into the memory of the connection's work table (a virtual
// table), handed over in one step when the run is complete. Column 0, the asset's F_ID, starts
// a row; only whole numbers, doubles and NULL.
class WorkTableWriter final : public BulkWriter
{
public:
    WorkTableWriter(sqlite3 *handle, const QString &table, const QStringList &columns)
        : BulkWriter(int(columns.size()), std::numeric_limits<int>::max()), m_handle(handle), m_table(table)
    {
        const QStringList all = workTableColumns(handle, table);
        for (const QString &c : columns) {
            const auto found = std::find_if(all.begin(), all.end(), [&](const QString &n) { return n.compare(c, Qt::CaseInsensitive) == 0; });
            const int at = found == all.end() ? -1 : int(found - all.begin());
            if (at < 0 || (at == 0) != m_toTable.empty())
                throw DbError(QStringLiteral("工作表 %1 没有列 %2 或它不在应在的位置").arg(table, c));
            m_toTable.push_back(at);
        }
        m_content = WorkTableContent(int(all.size()));
    }

    void setNull(int column) override
    {
        if (column == 0)
            unsupported();
    }
    void setInt(int column, qint64 value) override
    {
        if (column == 0)
            m_content.addRow(value);
        else
            m_content.setInt(m_toTable[size_t(column)], value);
    }
    void setDouble(int column, double value) override
    {
        if (column == 0)
            unsupported();
        m_content.setDouble(m_toTable[size_t(column)], value);
    }
    void setText(int, const QString &) override { unsupported(); }
    void setUtf8(int, QByteArrayView) override { unsupported(); }
    void setDate(int, const QDate &) override { unsupported(); }
    void setValue(int, const QVariant &) override { unsupported(); }
    void copy(int, const BulkReader &, int) override { unsupported(); }

protected:
    void flush(int) override {}
    // Makes the rows the content of the work table.
    void finished() override
    {
        if (!std::exchange(m_published, true))
            replaceWorkTable(m_handle, m_table, std::move(m_content));
    }

private:
    [[noreturn]] static void unsupported()
    {
        throw DbError(QStringLiteral("WorkTableWriter writes numbers only, F_ID first"));
    }

    sqlite3 *m_handle;
    QString m_table;
    std::vector<int> m_toTable; // the table's column of each of the writer's columns
    WorkTableContent m_content;
    bool m_published = false;
};

// Writes what the writer still holds (a work table in memory then gets its new rows). Returns
// the number of rows written.
qint64 finishFigures(BulkWriter &writer)
{
    writer.finish();
    return writer.rowCount();
}

// The writer of a run's computed figures: the work table's memory on SQLite, else the engine's
// bulk writer (PostgreSQL: COPY in the binary format).
std::unique_ptr<BulkWriter> figureWriter(Database &db, const QString &table, const QStringList &columns)
{
    if (sqlite3 *handle = sqliteHandle(db))
        return std::make_unique<WorkTableWriter>(handle, table, columns);
    return db.driver().openBulkWriter(db, table, columns);
}

// The key of an emptied work table is dropped while the run writes its rows and built again after
// them, in one sort, instead of being kept up to date row by row, where the engine keeps one
// (EngineDriver::suspendWorkTableKey). Inside the run's transaction: a failed run leaves the key
// as it was.
class WorkTableKey
{
public:
    WorkTableKey(Database &db, const QString &table) : m_rebuild(db.driver().suspendWorkTableKey(db, table)) {}
    void rebuild()
    {
        if (m_rebuild)
            m_rebuild();
    }

private:
    std::function<void()> m_rebuild;
};

// Empties a work table inside the run's transaction (PostgreSQL: truncate, which does not visit
// the old rows). A work table in memory (SQLite) gets its whole new content at the end instead.
void emptyWorkTable(Database &db, const QString &table)
{
    db.driver().emptyWorkTable(db, table);
}

// The selected assets with the columns of the computation, in the order the engine reads them
// cheapest (the figures are keyed by F_ID): on PostgreSQL as the server reads them, on SQLite
// in the order of F_ID.
std::unique_ptr<BulkReader> assetReader(Database &db, const QString &condition, const QVariantList &values)
{
    return db.driver().openWholeRead(db, sourceColumns(), QStringLiteral("t_Assets"), condition, values);
}

// The selected assets in the order of their code (then F_ID), with the three texts of a listing
// as stored (UTF-8) and the inputs of the computation.
class CodeOrderReader
{
public:
    CodeOrderReader(Database &db, const QString &condition, const QVariantList &values)
    {
        const QString sql = QStringLiteral("select F_code, F_name, F_Method, F_begDate, F_OriginValue, F_EndValue, "
                                           "F_UseYears from t_Assets where (%1) order by F_code, F_ID")
                                .arg(condition);
        if (sqlite3 *handle = sqliteHandle(db)) {
            m_stmt = std::make_unique<SqliteStatement>(handle, sql);
            if (m_stmt->parameterCount() != values.size())
                throw DbError(QStringLiteral("参数个数与语句不符"), sql);
            for (int i = 0; i < values.size(); ++i)
                m_stmt->bind(i + 1, values.at(i));
        } else {
            // PostgreSQL: one cursor in a transaction of its own, read in the binary format.
            m_tx.emplace(db);
            m_reader = BulkReader::open(db,
                                        {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_Method"),
                                         QStringLiteral("F_begDate"), QStringLiteral("F_OriginValue"),
                                         QStringLiteral("F_EndValue"), QStringLiteral("F_UseYears")},
                                        QStringLiteral("t_Assets"), condition, values,
                                        QStringLiteral("F_code, F_ID"));
        }
    }

    // Ends the read (PostgreSQL: closes the cursor and its transaction).
    void finish()
    {
        m_reader.reset();
        if (m_tx)
            m_tx->commit();
    }

    bool next()
    {
        if (m_stmt) {
            if (!m_stmt->step())
                return false;
            sqlite3_stmt *s = m_stmt->get();
            for (int c = 0; c < 3; ++c)
                m_texts[c] = sqliteText(s, c);
            m_asset.F_method = methodText(m_texts[2]);
            m_asset.F_begDate = sqlite3_column_type(s, 3) == SQLITE_TEXT
                                    ? parseStoredDate(reinterpret_cast<const char *>(sqlite3_column_text(s, 3)),
                                                      sqlite3_column_bytes(s, 3))
                                    : QDate();
            m_asset.F_OriginValue = sqlite3_column_double(s, 4);
            m_asset.F_endValue = sqlite3_column_double(s, 5);
            m_asset.F_useYears = int(sqlite3_column_int64(s, 6));
            return true;
        }
        if (!m_reader->next())
            return false;
        for (int c = 0; c < 3; ++c) {
            m_owned[c] = m_reader->toUtf8(c);
            m_texts[c] = m_owned[c];
        }
        m_asset.F_method = methodText(m_texts[2]);
        m_asset.F_begDate = m_reader->toDate(3);
        m_asset.F_OriginValue = m_reader->toDouble(4);
        m_asset.F_endValue = m_reader->toDouble(5);
        m_asset.F_useYears = int(m_reader->toInt(6));
        return true;
    }

    // F_code, F_name and F_Method as stored (empty for NULL).
    QByteArrayView text(int column) const { return m_texts[column]; }
    const DepreciationAsset &asset() const { return m_asset; }

private:
    static QByteArrayView sqliteText(sqlite3_stmt *s, int c)
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
        return text ? QByteArrayView(text, sqlite3_column_bytes(s, c)) : QByteArrayView();
    }

    // The method texts repeat: the last one is decoded and decided again only when it changes.
    const QString &methodText(QByteArrayView bytes)
    {
        if (!m_asset.knownMethod || bytes != QByteArrayView(m_methodBytes)) {
            m_methodBytes = bytes.toByteArray();
            m_method = QString::fromUtf8(m_methodBytes);
            m_asset.knownMethod = depreciationMethodOf(m_method);
        }
        return m_method;
    }

    std::unique_ptr<SqliteStatement> m_stmt;
    std::optional<Transaction> m_tx; // before the reader: its cursor closes first
    std::unique_ptr<BulkReader> m_reader;
    QByteArray m_owned[3];
    QByteArrayView m_texts[3];
    QByteArray m_methodBytes;
    QString m_method;
    DepreciationAsset m_asset;
};

// Lines of CSV gathered in memory and written to the device in large pieces.
class CsvOut
{
public:
    explicit CsvOut(QIODevice &device) : m_device(device) { m_buffer.reserve(FlushBytes + 4096); }
    ~CsvOut() = default;

    // A text field, quoted when it holds a comma, a quote or a line break.
    void text(QByteArrayView t)
    {
        separate();
        bool quote = false;
        for (const char c : t)
            quote = quote || c == ',' || c == '"' || c == '\n' || c == '\r';
        if (!quote) {
            m_buffer.append(t);
            return;
        }
        m_buffer.append('"');
        for (const char c : t) {
            if (c == '"')
                m_buffer.append('"');
            m_buffer.append(c);
        }
        m_buffer.append('"');
    }
    // Whole numbers as integers, other numbers in the shortest text that reads back to the same
    // double; empty when there is none.
    void number(const std::optional<int> &v)
    {
        separate();
        if (v) {
            char text[16];
            m_buffer.append(text, std::to_chars(text, text + sizeof text, *v).ptr - text);
        }
    }
    // The text of QByteArray::number(v, 'g', QLocale::FloatingPointShortest): the shorter of the
    // fixed and the scientific form of the shortest digits that read back to v (the fixed one
    // when both are as long), and "0" for a negative zero.
    void number(const std::optional<double> &v)
    {
        separate();
        if (!v)
            return;
        if (*v == 0) {
            m_buffer.append('0');
        } else if (!std::isfinite(*v)) {
            m_buffer.append(QByteArray::number(*v, 'g', QLocale::FloatingPointShortest));
        } else {
            char text[32];
            m_buffer.append(text, std::to_chars(text, text + sizeof text, *v).ptr - text);
        }
    }
    void header(const QStringList &columns)
    {
        m_buffer.append(columns.join(QLatin1Char(',')).toUtf8());
        endLine();
    }
    void endLine()
    {
        m_buffer.append('\n');
        m_first = true;
        if (m_buffer.size() >= FlushBytes)
            flush();
    }
    void flush()
    {
        if (!m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size())
            throw DbError(QStringLiteral("写入输出失败：%1").arg(m_device.errorString()));
        m_buffer.resize(0); // keeps the memory for the next lines
    }

private:
    static constexpr qsizetype FlushBytes = 1 << 20;

    void separate()
    {
        if (!m_first)
            m_buffer.append(',');
        m_first = false;
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    bool m_first = true;
};

} // namespace

DepreciationRunOptions &DepreciationRunOptions::where(const QString &fragment, const QVariantList &values)
{
    criteria += fragment;
    if (!fragment.endsWith(QLatin1Char(' ')))
        criteria += QLatin1Char(' ');
    criteriaValues += values;
    return *this;
}

DepreciationRunOptions DepreciationRunOptions::forStatistics(const DeptScope &scope)
{
    DepreciationRunOptions o;
    o.form = DepreciationInsertForm::Basic;
    o.boundary = FullyDepreciatedBoundary::Strict;
    o.where(scope.clause(), scope.values());
    return o;
}

DepreciationRunOptions DepreciationRunOptions::forDetail(const DeptScope &scope)
{
    DepreciationRunOptions o;
    o.form = DepreciationInsertForm::Extended;
    o.boundary = FullyDepreciatedBoundary::Inclusive;
    o.where(scope.clause(), scope.values());
    return o;
}

DepreciationRunOptions DepreciationRunOptions::forAnalysis(const DeptScope &scope, bool includeScrapped)
{
    DepreciationRunOptions o = forDetail(scope);
    o.includeScrapped = includeScrapped;
    return o;
}

DepreciationRunOptions DepreciationRunOptions::forAnnual(const DeptScope &scope)
{
    DepreciationRunOptions o = forStatistics(scope);
    return o;
}

QString depreciationSelection(const DepreciationRunOptions &options, QVariantList *values, const EngineDriver &driver)
{
    if (placeholderCount(options.criteria) != options.criteriaValues.size())
        throw DbError(QStringLiteral("筛选条件的参数个数与值的个数不符"), options.criteria);
    // "+F_delFlag" keeps SQLite from walking the whole register through an index on the flag.
    QString condition = options.includeScrapped ? QString() : QStringLiteral("(+F_delFlag = 0) and ");
    values->clear();
    condition += driver.notExcludedMethod(values);
    if (!options.criteria.trimmed().isEmpty()) {
        condition += options.criteria;
        *values += options.criteriaValues;
    }
    return condition;
}

int CalcMonthDepreciation(Database &db, const QDate &statMonth, const DepreciationRunOptions &options)
{
    if (!statMonth.isValid())
        throw DbError(QStringLiteral("统计月份无效"));
    QVariantList values;
    const QString condition = depreciationSelection(options, &values, db.driver());
    const bool extended = options.form == DepreciationInsertForm::Extended;

    Transaction tx(db);
    emptyWorkTable(db, QStringLiteral("tempZJcalc"));
    WorkTableKey key(db, QStringLiteral("tempZJcalc"));
    qint64 rows = 0;
    {
        auto reader = assetReader(db, condition, values);
        MethodCache methods;
        auto writer = figureWriter(db, QStringLiteral("tempZJcalc"), monthTargetColumns());
        while (reader->next()) {
            const MonthDepreciation m = computeMonth(assetOf(*reader, methods), statMonth, options.boundary);
            if (!m.selected)
                continue;
            BulkWriter &w = *writer;
            w.setInt(DstMainId, reader->toInt(SrcId));
            w.set(DstCurMonths, m.F_curMonths);
            w.set(DstCurZJ, m.F_curZJ);
            w.set(DstLeijiZJ, m.F_leijiZJ);
            w.set(DstEndZJ, m.F_endZJ);
            if (extended)
                w.setInt(DstExtended, 1); // otherwise NULL: the view shows no extended columns
            w.endRow();
        }
        rows = finishFigures(*writer);
    }
    key.rebuild();
    tx.commit();
    return int(rows);
}

int CalcYearDepreciation(Database &db, int year, const DepreciationRunOptions &options)
{
    if (year < 1 || year > 9999)
        throw DbError(QStringLiteral("统计年份无效"));
    QVariantList values;
    const QString condition = depreciationSelection(options, &values, db.driver());

    Transaction tx(db);
    emptyWorkTable(db, QStringLiteral("tempNDcalc"));
    WorkTableKey key(db, QStringLiteral("tempNDcalc"));
    qint64 rows = 0;
    {
        auto reader = assetReader(db, condition, values);
        MethodCache methods;
        auto writer = figureWriter(db, QStringLiteral("tempNDcalc"), yearTargetColumns());
        while (reader->next()) {
            const YearDepreciation y = computeYear(assetOf(*reader, methods), year, options.boundary);
            if (!y.selected)
                continue;
            BulkWriter &w = *writer;
            w.setInt(0, reader->toInt(SrcId));
            w.set(YearMonth1, y.monthZJ[0]);
            // Twelve months alike (the same double, bit for bit): January alone, the view
            // repeats it. Most assets depreciate evenly through the whole year, or not at all.
            const bool alike = std::all_of(y.monthZJ.begin() + 1, y.monthZJ.end(), [&](const std::optional<double> &v) {
                return v.has_value() == y.monthZJ[0].has_value()
                       && (!v || std::memcmp(&*v, &*y.monthZJ[0], sizeof(double)) == 0);
            });
            for (int i = 1; i < 12; ++i) {
                if (alike)
                    w.setNull(YearMonth1 + i);
                else
                    w.set(YearMonth1 + i, y.monthZJ[size_t(i)]);
            }
            w.endRow();
        }
        rows = finishFigures(*writer);
    }
    key.rebuild();
    tx.commit();
    return int(rows);
}

qint64 WriteMonthDepreciationCsv(Database &db, const QDate &statMonth, const DepreciationRunOptions &options,
                                 QIODevice &device)
{
    if (!statMonth.isValid())
        throw DbError(QStringLiteral("统计月份无效"));
    QVariantList values;
    const QString condition = depreciationSelection(options, &values, db.driver());
    CodeOrderReader reader(db, condition, values);
    CsvOut out(device);
    out.header({QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_method"),
                QStringLiteral("F_curMonths"), QStringLiteral("F_curYears"), QStringLiteral("F_ytMonths"),
                QStringLiteral("F_curZJ"), QStringLiteral("F_leijiZJ"), QStringLiteral("F_endZJ")});
    qint64 rows = 0;
    while (reader.next()) {
        const MonthDepreciation m = computeMonth(reader.asset(), statMonth, options.boundary);
        if (!m.selected)
            continue;
        for (int c = 0; c < 3; ++c)
            out.text(reader.text(c));
        out.number(m.F_curMonths);
        out.number(m.F_curYears);
        out.number(m.F_ytMonths);
        out.number(m.F_curZJ);
        out.number(m.F_leijiZJ);
        out.number(m.F_endZJ);
        out.endLine();
        ++rows;
    }
    reader.finish();
    out.flush();
    return rows;
}

qint64 WriteYearDepreciationCsv(Database &db, int year, const DepreciationRunOptions &options, QIODevice &device)
{
    if (year < 1 || year > 9999)
        throw DbError(QStringLiteral("统计年份无效"));
    QVariantList values;
    const QString condition = depreciationSelection(options, &values, db.driver());
    CodeOrderReader reader(db, condition, values);
    CsvOut out(device);
    QStringList columns = {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_method")};
    for (int i = 1; i <= 12; ++i)
        columns << QStringLiteral("F_%1").arg(i);
    columns << QStringLiteral("F_NDzj");
    out.header(columns);
    qint64 rows = 0;
    while (reader.next()) {
        const YearDepreciation y = computeYear(reader.asset(), year, options.boundary);
        if (!y.selected)
            continue;
        for (int c = 0; c < 3; ++c)
            out.text(reader.text(c));
        for (const std::optional<double> &amount : y.monthZJ)
            out.number(amount);
        out.number(y.F_NDzj);
        out.endLine();
        ++rows;
    }
    reader.finish();
    out.flush();
    return rows;
}

} // namespace toreval
