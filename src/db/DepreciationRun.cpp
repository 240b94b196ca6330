#include "DepreciationRun.h"

#include "BulkReader.h"
#include "BulkWriter.h"
#include "Database.h"
#include "Schema.h"

namespace toreval {

namespace {

// Columns read from t_Assets, by position.
enum SourceColumn {
    SrcId,
    SrcCode,
    SrcName,
    SrcType,
    SrcUseDept,
    SrcBegDate,
    SrcOriginValue,
    SrcEndValue,
    SrcMethod,
    SrcUseYears,
    SrcAddtype, // extended form only from here
    SrcAddress,
    SrcUseState,
    SrcUser,
    SrcAmount
};

const QStringList &sourceColumns(bool extended)
{
    static const QStringList basic = {
        QStringLiteral("F_ID"),          QStringLiteral("F_code"),      QStringLiteral("F_name"),
        QStringLiteral("F_type"),        QStringLiteral("F_useDept"),   QStringLiteral("F_begDate"),
        QStringLiteral("F_OriginValue"), QStringLiteral("F_EndValue"),  QStringLiteral("F_Method"),
        QStringLiteral("F_UseYears")};
    static const QStringList ext = basic
                                   + QStringList{QStringLiteral("F_addtype"), QStringLiteral("F_Address"),
                                                 QStringLiteral("F_useState"), QStringLiteral("F_user"),
                                                 QStringLiteral("F_amount")};
    return extended ? ext : basic;
}

// The copied columns, written to the same positions 0..9 of both work tables.
const QStringList &copiedTargetColumns()
{
    static const QStringList c = {QStringLiteral("F_mainID"),      QStringLiteral("F_code"),
                                  QStringLiteral("F_name"),        QStringLiteral("F_type"),
                                  QStringLiteral("F_useDept"),     QStringLiteral("F_begDate"),
                                  QStringLiteral("F_OriginValue"), QStringLiteral("F_endValue"),
                                  QStringLiteral("F_method"),      QStringLiteral("F_useYears")};
    return c;
}

enum MonthTargetColumn {
    DstUseMonths = 10,
    DstCurMonths,
    DstYtMonths,
    DstCurYears,
    DstCurZJ,
    DstLeijiZJ,
    DstEndZJ,
    DstAddtype, // extended form only from here
    DstAddress,
    DstUseState,
    DstUser,
    DstAmount
};

QStringList monthTargetColumns(bool extended)
{
    QStringList c = copiedTargetColumns();
    c << QStringLiteral("F_useMonths") << QStringLiteral("F_curMonths") << QStringLiteral("F_ytMonths")
      << QStringLiteral("F_curYears") << QStringLiteral("F_curZJ") << QStringLiteral("F_leijiZJ")
      << QStringLiteral("F_endZJ");
    if (extended) {
        c << QStringLiteral("F_addtype") << QStringLiteral("F_address") << QStringLiteral("F_useState")
          << QStringLiteral("F_user") << QStringLiteral("F_amount");
    }
    return c;
}

constexpr int YearUseMonths = 10;
constexpr int YearCurMonth1 = 11;
constexpr int YearCurYear1 = 23;
constexpr int YearMonth1 = 35;
constexpr int YearTotal = 47;

QStringList yearTargetColumns()
{
    QStringList c = copiedTargetColumns();
    c << QStringLiteral("F_useMonths");
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("F_curMonth%1").arg(i);
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("F_curYear%1").arg(i);
    for (int i = 1; i <= 12; ++i)
        c << QStringLiteral("F_%1").arg(i);
    c << QStringLiteral("F_NDzj");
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

DepreciationAsset assetOf(BulkReader &r)
{
    DepreciationAsset a;
    a.F_begDate = r.toDate(SrcBegDate);
    a.F_OriginValue = r.toDouble(SrcOriginValue);
    a.F_endValue = r.toDouble(SrcEndValue);
    a.F_method = r.toSharedString(SrcMethod);
    a.F_useYears = int(r.toInt(SrcUseYears));
    return a;
}

void copyAssetColumns(BulkWriter &w, const BulkReader &r)
{
    for (int c = SrcId; c <= SrcUseYears; ++c)
        w.copy(c, r, c);
}

void setUseMonths(BulkWriter &w, const BulkReader &r, int column, int useMonths)
{
    // F_useYears * 12 stays NULL when the life is NULL.
    if (r.isNull(SrcUseYears))
        w.setNull(column);
    else
        w.setInt(column, useMonths);
}

// SQLite: the work tables live in the connection's temporary database. Its journal is kept in
// memory (a temporary database never outlives the connection, so nothing is lost on a crash) and
// its page cache is raised from the default 2 MB, so that emptying and refilling a large work
// table does not go through the temporary file twice. The journal mode can only change outside a
// transaction; inside a caller's transaction the settings are left as they are.
void prepareWorkDatabase(Database &db)
{
    if (db.engine() != Engine::SQLite || db.inTransaction())
        return;
    db.exec(QStringLiteral("pragma temp.journal_mode = memory"));
    db.exec(QStringLiteral("pragma temp.cache_size = -131072"));
}

int textLimit(const QString &table, const QString &column)
{
    if (const TableDef *t = Schema::table(table)) {
        for (const ColumnDef &c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.type == ColumnType::Text ? c.size : -1;
    }
    return -2; // no such column
}

// True when every text column of the work table that a run writes is a copy of a t_Assets column
// whose limit is no larger than its own, so that the work table's length checks cannot fail.
bool copiesFitTheirLimits(const QString &workTable, const QStringList &targets, const QStringList &sources)
{
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const int target = textLimit(workTable, targets.at(i));
        if (target == -2)
            return false;
        if (target < 0)
            continue; // not a text column: no check
        const int source = i < sources.size() ? textLimit(QStringLiteral("t_Assets"), sources.at(i)) : -2;
        if (source < 0 || source > target)
            return false;
    }
    return true;
}

// While a run writes its rows on SQLite, the work table's length checks are skipped when they are
// known to hold (copiesFitTheirLimits): the copied texts met the same limits when they were
// written to t_Assets. They cost about a third of the insert. The setting is restored afterwards.
class SkipRedundantChecks
{
public:
    SkipRedundantChecks(Database &db, bool redundant) : m_db(db)
    {
        if (!redundant || db.engine() != Engine::SQLite)
            return;
        m_previous = db.scalar(QStringLiteral("pragma ignore_check_constraints"));
        db.exec(QStringLiteral("pragma ignore_check_constraints = 1"));
    }
    ~SkipRedundantChecks()
    {
        if (!m_previous.isValid())
            return;
        try {
            m_db.exec(QStringLiteral("pragma ignore_check_constraints = %1").arg(m_previous.toInt() ? 1 : 0));
        } catch (const DbError &) {
        }
    }
    SkipRedundantChecks(const SkipRedundantChecks &) = delete;
    SkipRedundantChecks &operator=(const SkipRedundantChecks &) = delete;

private:
    Database &m_db;
    QVariant m_previous;
};

// Source column of each target column of a run (the computed ones have none).
QStringList sourcesOf(const QStringList &targets, bool extended)
{
    QStringList sources = sourceColumns(extended).mid(0, SrcAddtype);
    while (sources.size() < targets.size())
        sources << QString();
    if (extended) {
        for (int i = 0; i < 5; ++i)
            sources[DstAddtype + i] = sourceColumns(true).at(SrcAddtype + i);
    }
    return sources;
}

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

QString depreciationSelection(const DepreciationRunOptions &options, QVariantList *values)
{
    if (placeholderCount(options.criteria) != options.criteriaValues.size())
        throw DbError(QStringLiteral("筛选条件的参数个数与值的个数不符"), options.criteria);
    // "+F_delFlag" keeps SQLite from walking the whole register through an index on the flag.
    QString condition = options.includeScrapped ? QString() : QStringLiteral("(+F_delFlag = 0) and ");
    condition += QStringLiteral("(not(F_Method like ?)) ");
    values->clear();
    *values << QStringLiteral("%不计提%");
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
    const QString condition = depreciationSelection(options, &values);
    const bool extended = options.form == DepreciationInsertForm::Extended;

    const QStringList targets = monthTargetColumns(extended);
    static const bool basicFits = copiesFitTheirLimits(QStringLiteral("tempZJtj"), monthTargetColumns(false),
                                                       sourcesOf(monthTargetColumns(false), false));
    static const bool extendedFits = copiesFitTheirLimits(QStringLiteral("tempZJtj"), monthTargetColumns(true),
                                                          sourcesOf(monthTargetColumns(true), true));

    prepareWorkDatabase(db);
    SkipRedundantChecks skip(db, extended ? extendedFits : basicFits);
    Transaction tx(db);
    db.exec(QStringLiteral("delete from tempZJtj"));
    qint64 rows = 0;
    {
        auto reader = BulkReader::open(db, sourceColumns(extended), QStringLiteral("t_Assets"), condition, values);
        auto writer = BulkWriter::open(db, QStringLiteral("tempZJtj"), targets);
        while (reader->next()) {
            const MonthDepreciation m = computeMonth(assetOf(*reader), statMonth, options.boundary);
            if (!m.selected)
                continue;
            BulkWriter &w = *writer;
            copyAssetColumns(w, *reader);
            setUseMonths(w, *reader, DstUseMonths, m.F_useMonths);
            w.set(DstCurMonths, m.F_curMonths);
            w.set(DstYtMonths, m.F_ytMonths);
            w.set(DstCurYears, m.F_curYears);
            w.set(DstCurZJ, m.F_curZJ);
            w.set(DstLeijiZJ, m.F_leijiZJ);
            w.set(DstEndZJ, m.F_endZJ);
            if (extended) {
                w.copy(DstAddtype, *reader, SrcAddtype);
                w.copy(DstAddress, *reader, SrcAddress);
                w.copy(DstUseState, *reader, SrcUseState);
                w.copy(DstUser, *reader, SrcUser);
                w.copy(DstAmount, *reader, SrcAmount);
            }
            w.endRow();
        }
        writer->finish();
        rows = writer->rowCount();
    }
    tx.commit();
    return int(rows);
}

int CalcYearDepreciation(Database &db, int year, const DepreciationRunOptions &options)
{
    if (year < 1 || year > 9999)
        throw DbError(QStringLiteral("统计年份无效"));
    QVariantList values;
    const QString condition = depreciationSelection(options, &values);

    static const bool fits =
        copiesFitTheirLimits(QStringLiteral("tempNDzjtj"), yearTargetColumns(), sourcesOf(yearTargetColumns(), false));

    prepareWorkDatabase(db);
    SkipRedundantChecks skip(db, fits);
    Transaction tx(db);
    db.exec(QStringLiteral("delete from tempNDzjtj"));
    qint64 rows = 0;
    {
        auto reader = BulkReader::open(db, sourceColumns(false), QStringLiteral("t_Assets"), condition, values);
        auto writer = BulkWriter::open(db, QStringLiteral("tempNDzjtj"), yearTargetColumns());
        while (reader->next()) {
            const YearDepreciation y = computeYear(assetOf(*reader), year, options.boundary);
            if (!y.selected)
                continue;
            BulkWriter &w = *writer;
            copyAssetColumns(w, *reader);
            setUseMonths(w, *reader, YearUseMonths, y.F_useMonths);
            for (int i = 0; i < 12; ++i) {
                w.set(YearCurMonth1 + i, y.F_curMonth[size_t(i)]);
                w.set(YearCurYear1 + i, y.F_curYear[size_t(i)]);
                w.set(YearMonth1 + i, y.monthZJ[size_t(i)]);
            }
            w.set(YearTotal, y.F_NDzj);
            w.endRow();
        }
        writer->finish();
        rows = writer->rowCount();
    }
    tx.commit();
    return int(rows);
}

} // namespace toreval
