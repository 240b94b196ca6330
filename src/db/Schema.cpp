#include "Schema.h"

#include "core/AppPaths.h"
#include "AssetSearchIndex.h"
#include "EngineDriver.h"
#include "PasswordHash.h"

#include <QDateTime>
#include <QFile>
#include <iterator>
#include <QHash>
#include <QTextStream>

static void initSeedResources()
{
    Q_INIT_RESOURCE(db);
}

namespace toreval {

namespace {

ColumnDef id(const char *n = "F_ID") { return {QString::fromLatin1(n), ColumnType::AutoId}; }
ColumnDef lng(const char *n) { return {QString::fromLatin1(n), ColumnType::Long}; }
ColumnDef dbl(const char *n) { return {QString::fromLatin1(n), ColumnType::Double}; }
ColumnDef txt(const char *n, int size) { return {QString::fromLatin1(n), ColumnType::Text, size}; }
ColumnDef memo(const char *n) { return {QString::fromLatin1(n), ColumnType::Memo}; }
ColumnDef yesno(const char *n) { return {QString::fromLatin1(n), ColumnType::YesNo}; }
ColumnDef date(const char *n) { return {QString::fromLatin1(n), ColumnType::Date}; }
ColumnDef bin(const char *n) { return {QString::fromLatin1(n), ColumnType::Binary}; }

// The tables as the given schema version has them. A migration creates its
// tables from the version it introduced, so that a new database built step by
// step ends where an old one upgraded ends: a later change of a table is
// written here as a condition on the version, and done by its own migration.
QList<TableDef> buildTables(int version)
{
    QList<TableDef> t;

    TableDef assets{QStringLiteral("t_Assets"),
                    {id(), lng("F_mainID"), txt("F_code", 50), txt("F_name", 255), txt("F_type", 100),
                     txt("F_spec", 100), txt("F_factory", 100), txt("F_GBcode", 50), txt("F_memo1", 255),
                     date("F_buildDate"), txt("F_useDept", 50), txt("F_useState", 255), txt("F_Address", 255),
                     txt("F_user", 50), dbl("F_amount"), txt("F_unit", 50), dbl("F_price"), dbl("F_totalPrice"),
                     txt("F_addtype", 50), date("F_buyDate"), date("F_begDate"), dbl("F_OriginValue"),
                     lng("F_UseYears"), dbl("F_EndValue"), txt("F_Method", 50), lng("F_Rate"), txt("F_memo2", 255),
                     yesno("F_useflag"), date("F_editDate"), txt("F_empName", 50), date("F_delDate"),
                     txt("F_delReason", 255), txt("F_delType", 50), yesno("F_delFlag")}};
    for (int i = 1; i <= 6; ++i)
        assets.columns << ColumnDef{QStringLiteral("F_ZF%1").arg(i), ColumnType::Text, 255};
    for (int i = 1; i <= 3; ++i)
        assets.columns << ColumnDef{QStringLiteral("F_SZ%1").arg(i), ColumnType::Double};
    for (int i = 1; i <= 3; ++i)
        assets.columns << ColumnDef{QStringLiteral("F_RQ%1").arg(i), ColumnType::Date};
    t << assets;

    t << TableDef{QStringLiteral("t_BGrec"),
                  {id(), lng("F_mainID"), txt("F_ZCcode", 50), txt("F_ZCname", 50), txt("F_spec", 50),
                   txt("F_GBcode", 50), date("F_BGdate"), memo("F_BGmem"), txt("F_useState", 255),
                   txt("F_user", 50), txt("F_useDept", 255), txt("F_Address", 255), dbl("F_OriginValue"),
                   dbl("F_amount"), txt("F_BGuseState", 255), txt("F_BGuser", 50), txt("F_BGuseDept", 255),
                   txt("F_BGaddress", 255), dbl("F_BGoriginValue"), dbl("F_BGamount"), memo("F_QTmem"),
                   txt("F_STemp", 50), txt("F_PZemp", 50), memo("F_memo1")}};

    t << TableDef{QStringLiteral("t_AssetXL"),
                  {id(), lng("F_mainID"), txt("F_ZCcode", 50), txt("F_ZCname", 50), txt("F_spec", 50),
                   txt("F_GBcode", 50), txt("F_useState", 50), memo("F_PZmem"), txt("F_user", 50),
                   txt("F_useDept", 50), date("F_SendDate"), memo("F_memo1"), date("F_WXdate"), dbl("F_WXprice"),
                   memo("F_memo2"), memo("F_memo3"), txt("F_STemp", 50), txt("F_PZemp", 50)}};

    t << TableDef{QStringLiteral("t_AssetJY"),
                  {id(), lng("F_mainID"), txt("F_ZCcode", 50), txt("F_ZCname", 50), txt("F_spec", 50),
                   txt("F_GBcode", 50), txt("F_useState", 50), memo("F_PZmem"), txt("F_user", 50),
                   txt("F_useDept", 50), txt("F_JYname", 50), txt("F_JYdept", 255), date("F_JYdate"),
                   date("F_NHdate"), dbl("F_Amount"), txt("F_EmpName", 50), memo("F_memo1"), lng("F_flag"),
                   lng("F_OperFlag"), date("F_GHdate"), txt("F_EmpName1", 50), memo("F_memo2"),
                   txt("F_STemp", 50), txt("F_Address", 255)}};

    t << TableDef{QStringLiteral("T_SetREC"),
                  {id(), lng("F_mainID"), txt("F_code", 50), txt("F_name", 255), txt("F_spec", 255),
                   txt("F_address", 255), txt("F_unit", 50), dbl("F_amount"), dbl("F_price"), dbl("F_totalprice"),
                   memo("F_memo1")}};

    t << TableDef{QStringLiteral("T_ImageREC"),
                  {id(), lng("F_mainID"), txt("F_FileName", 50), txt("F_imagePath", 255), txt("F_FileExt", 50),
                   bin("F_SETimage")}};

    t << TableDef{QStringLiteral("T_FileREC"),
                  {id(), lng("F_mainID"), date("F_fileDate"), txt("F_fileType", 50), txt("F_fileName", 255),
                   txt("F_empName", 50), txt("F_address", 255), memo("F_memo1"), memo("F_memo2")}};

    // Asset transfers between departments and custodians.
    t << TableDef{QStringLiteral("t_ZYrec"),
                  {id(), lng("F_mainID"), txt("F_ZCcode", 50), txt("F_ZCname", 255), date("F_ZYdate"),
                   txt("F_oldDept", 50), txt("F_newDept", 50), txt("F_oldUser", 50), txt("F_newUser", 50),
                   txt("F_oldAddress", 255), txt("F_newAddress", 255), txt("F_empName", 50), memo("F_memo1")}};

    t << TableDef{QStringLiteral("t_code"), {id(), txt("F_type", 20), txt("F_name", 50)}};

    t << TableDef{QStringLiteral("t_treecode"),
                  {id(), txt("F_code", 60), txt("F_name", 50), txt("F_likecode", 100), txt("F_flag", 20)}};

    t << TableDef{QStringLiteral("OperList"),
                  {id(), txt("F_Name", 50), txt("F_PassWord", 255), memo("F_Mem"), yesno("F_Flag"),
                   txt("F_dept", 50), lng("F_deptFlag"), txt("F_deptQX", 255)}};

    t << TableDef{QStringLiteral("OperLimit"), {id(), txt("F_OperName", 50), txt("F_lmtName", 50)}};

    t << TableDef{QStringLiteral("Limits"), {id(), txt("F_code", 3), txt("F_name", 50), yesno("F_flag")}};

    t << TableDef{QStringLiteral("LogRec"),
                  {id(), txt("F_EmpName", 50), txt("F_OperType", 255), date("F_OperDate"), txt("F_OperTime", 8)}};

    t << TableDef{QStringLiteral("cfg_Grid"),
                  {id(), txt("F_name", 50), txt("F_FieldName", 50), txt("F_Caption", 100), lng("F_Width"),
                   yesno("F_Visible"), yesno("F_ReadOnly"), lng("F_Order"), lng("F_Alignment"),
                   txt("F_DisplayFormat", 50), txt("F_FooterValue", 100), lng("F_FooterType")}};

    t << TableDef{QStringLiteral("cfg_import"),
                  {id(), txt("F_tablename", 50), lng("F_iFlag"), txt("S_Field", 50), txt("F_FieldName", 100),
                   txt("F_Field", 100)}};

    t << TableDef{QStringLiteral("cfg_stat"), {id(), txt("F_name", 50)}};

    t << TableDef{QStringLiteral("SysInfo"),
                  {id(), txt("F_Code", 50), txt("F_Name", version >= 4 ? 255 : 10), txt("F_Manager", 50), txt("F_Phone", 50),
                   txt("F_HandPhone", 50), txt("F_Homepage", 255), txt("F_Email", 255), txt("F_Enroler", 50),
                   txt("F_Mem", 255), txt("F_BakPath", 255)}};

    t << TableDef{QStringLiteral("KeyValue"), {id(), txt("F_Key", 50), txt("F_Value", 255)}};

    t << TableDef{QStringLiteral("t_client"),
                  {id(), txt("F_name", 50), txt("F_linkman", 50), txt("F_phone", 50), txt("F_address", 255),
                   txt("F_dqcode", 50), txt("F_dqtype", 50), dbl("F_dqNum"), date("F_buyDate"), date("F_begDate"),
                   date("F_endDate"), txt("F_empname", 50), txt("F_FWname", 50), txt("F_suppler", 50),
                   date("f_awokeDate")}};

    // The depreciation work tables hold only what a run computes, keyed by the asset's F_ID;
    // the views tempZJtj and tempNDzjtj (workViewSql) join the asset's columns when read.
    // F_extended: 1 when the run shows the extended columns of the asset (address, state, user,
    // way of addition, amount). F_rate is written by the category analysis only. The year's total
    // F_NDzj is the view's sum of F_1..F_12. When the twelve months of a year are all alike
    // (most assets), only F_1 is stored and the view repeats it.
    // The asset's F_ID is the key of the row (on SQLite the row id itself), so that the views find
    // the computed row of an asset without a further index.
    t << TableDef{QStringLiteral("tempZJcalc"),
                  {id("F_mainID"), lng("F_extended"), lng("F_curMonths"), dbl("F_curZJ"), dbl("F_leijiZJ"),
                   dbl("F_endZJ"), dbl("F_rate")},
                  true};

    TableDef nd{QStringLiteral("tempNDcalc"), {id("F_mainID")}, true};
    for (int i = 1; i <= 12; ++i)
        nd.columns << ColumnDef{QStringLiteral("F_%1").arg(i), ColumnType::Double};
    t << nd;
    return t;
}

QString columnSql(const Dialect &d, const ColumnDef &c)
{
    switch (c.type) {
    case ColumnType::AutoId:
        return c.name + QLatin1Char(' ') + d.autoIdType();
    case ColumnType::Long:
        return c.name + QLatin1Char(' ') + d.longType();
    case ColumnType::Double:
        return c.name + QLatin1Char(' ') + d.doubleType();
    case ColumnType::Text:
        return c.name + QLatin1Char(' ') + d.textType(c.name, c.size);
    case ColumnType::Memo:
        return c.name + QLatin1Char(' ') + d.memoType();
    case ColumnType::YesNo:
        return c.name + QLatin1Char(' ') + d.yesNoType();
    case ColumnType::Date:
        return c.name + QLatin1Char(' ') + d.dateType();
    case ColumnType::Binary:
        return c.name + QLatin1Char(' ') + d.binaryType();
    }
    return c.name;
}

// Reads a tab-separated seed file of the resources: the header row names the columns.
QList<QStringList> readSeed(const QString &name, QStringList *header)
{
    static const bool registered = (initSeedResources(), true);
    Q_UNUSED(registered);
    QFile f(QStringLiteral(":/db/seed/%1").arg(name));
    QList<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("缺少初始数据文件 %1").arg(name));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool first = true;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (first) {
            *header = cells;
            first = false;
            continue;
        }
        rows << cells;
    }
    return rows;
}

const TableDef *findTable(const QList<TableDef> &tables, const QString &name)
{
    for (const TableDef &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QList<TableDef> &tablesOfVersion1()
{
    static const QList<TableDef> t = buildTables(1);
    return t;
}

// The seed files hold the fixed rows of version 1; rows added later come with
// the migration that adds them.
void insertSeed(Database &db, const QString &table, const QString &file)
{
    QStringList header;
    const QList<QStringList> rows = readSeed(file, &header);
    const TableDef *def = findTable(tablesOfVersion1(), table);
    QStringList placeholders;
    for (int i = 0; i < header.size(); ++i)
        placeholders << QStringLiteral("?");
    const QString sql = QStringLiteral("insert into %1(%2) values(%3)")
                            .arg(table, header.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')));
    for (const QStringList &row : rows) {
        QVariantList values;
        for (int i = 0; i < header.size(); ++i) {
            const QString cell = i < row.size() ? row.at(i) : QString();
            ColumnType type = ColumnType::Text;
            for (const ColumnDef &c : def->columns)
                if (c.name.compare(header.at(i), Qt::CaseInsensitive) == 0)
                    type = c.type;
            switch (type) {
            case ColumnType::AutoId:
            case ColumnType::Long:
            case ColumnType::YesNo:
                values << cell.toInt();
                break;
            case ColumnType::Double:
                values << cell.toDouble();
                break;
            default:
                values << cell;
            }
        }
        db.exec(sql, values);
    }
}

void createIndexesOfVersion1(Database &db)
{
    const char *indexes[] = {
        "create index ix_assets_mainid on t_Assets(F_mainID)",
        "create index ix_assets_code on t_Assets(F_code)",
        "create index ix_assets_delflag_type on t_Assets(F_delFlag, F_type)",
        "create index ix_assets_dept on t_Assets(F_useDept)",
        "create index ix_assets_name on t_Assets(F_name)",
        "create index ix_bgrec_mainid on t_BGrec(F_mainID)",
        "create index ix_assetxl_mainid on t_AssetXL(F_mainID)",
        "create index ix_assetjy_mainid on t_AssetJY(F_mainID)",
        "create index ix_setrec_mainid on T_SetREC(F_mainID)",
        "create index ix_imagerec_mainid on T_ImageREC(F_mainID)",
        "create index ix_filerec_mainid on T_FileREC(F_mainID)",
        "create index ix_code_type on t_code(F_type)",
        "create index ix_treecode_code on t_treecode(F_flag, F_code)",
        "create index ix_operlimit_oper on OperLimit(F_OperName)",
        "create index ix_cfggrid_name on cfg_Grid(F_name)",
        "create index ix_logrec_date on LogRec(F_OperDate, F_OperTime)",
    };
    for (const char *sql : indexes)
        db.exec(QString::fromLatin1(sql));
}

void migration1(Database &db)
{
    db.driver().prepareNewDatabase(db);
    for (const TableDef &t : tablesOfVersion1()) {
        if (!t.temporary)
            db.exec(Schema::createTableSql(db.dialect(), t));
    }
    createIndexesOfVersion1(db);
    insertSeed(db, QStringLiteral("Limits"), QStringLiteral("limits.tsv"));
    insertSeed(db, QStringLiteral("cfg_Grid"), QStringLiteral("cfg_grid.tsv"));
    insertSeed(db, QStringLiteral("cfg_import"), QStringLiteral("cfg_import.tsv"));
    insertSeed(db, QStringLiteral("cfg_stat"), QStringLiteral("cfg_stat.tsv"));
    insertSeed(db, QStringLiteral("KeyValue"), QStringLiteral("keyvalue.tsv"));
    db.exec(QStringLiteral("insert into SysInfo(F_Code,F_Name,F_Manager,F_Phone,F_HandPhone,F_Homepage,F_Email,"
                           "F_Enroler,F_Mem,F_BakPath) values('','','','','','','','','',?)"),
            {QString()});
    db.exec(QStringLiteral("insert into OperList(F_Name,F_PassWord,F_Mem,F_Flag,F_dept,F_deptFlag,F_deptQX) "
                           "values('admin',?,?,0,'',0,'')"),
            {PasswordHash::hash(QString()), QStringLiteral("系统管理员")});
    // Identity columns of seeded tables continue after the explicit ids.
    for (const char *table : {"KeyValue", "cfg_stat"}) {
        const QString name = QString::fromLatin1(table);
        db.continueIdsAfter(name, db.scalar(QStringLiteral("select coalesce(max(F_ID), 0) from %1").arg(name)).toLongLong());
    }
}

// The asset list's count and column sums, and its searches by code, name,
// category and department, read this narrow index instead of the wide rows.
void migration2(Database &db)
{
    db.exec(QStringLiteral("create index ix_assets_list on t_Assets(F_delFlag, F_type, F_useDept, F_code, F_name, "
                           "F_amount, F_OriginValue, F_EndValue, F_SZ1, F_SZ2, F_SZ3)"));
    db.driver().seedPlannerFigures(db);
}

const QString kUniqueCodeIndex = QStringLiteral("ux_assets_code");

// Asset codes that more than one asset carries (ignoring case), at most a few.
QStringList duplicateCodes(Database &db)
{
    QStringList codes;
    QSqlQuery q = db.exec(QStringLiteral("select min(F_code) from t_Assets where F_code <> '' group by F_code "
                                         "having count(*) > 1 order by 1") + db.dialect().limit(5));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// Creates the unique index on the non-empty asset codes when the register has
// no duplicate codes. The code columns compare without letter case on both
// engines (collate nocase, citext), and so does the index. Returns the
// duplicate codes that keep the index from being created.
QStringList tryCreateUniqueCodeIndex(Database &db)
{
    if (db.indexExists(kUniqueCodeIndex))
        return {};
    const QStringList duplicates = duplicateCodes(db);
    if (!duplicates.isEmpty())
        return duplicates;
    db.exec(QStringLiteral("create unique index %1 on t_Assets(F_code) where F_code <> ''").arg(kUniqueCodeIndex));
    return {};
}

// Two workstations saving the same code at the same moment: the database
// refuses the second. A register that already holds duplicate codes keeps
// working without the index (it is created at a later start, once the
// duplicates are corrected); the step says so.
QString migration3(Database &db)
{
    const QStringList duplicates = tryCreateUniqueCodeIndex(db);
    if (duplicates.isEmpty())
        return QString();
    return QStringLiteral("资产编码重复（%1），未建立编码唯一约束；修改重复的编码后重新启动程序即可建立")
        .arg(duplicates.join(QStringLiteral("、")));
}

// The company's contact address holds a real address (255 characters).
QString migration4(Database &db)
{
    db.driver().replaceLengthCheck(db, *findTable(buildTables(4), QStringLiteral("SysInfo")), QStringLiteral("F_Name"),
                                   255);
    return QString();
}

std::function<void(const QString &)> &progressListener()
{
    static std::function<void(const QString &)> listener;
    return listener;
}

// Searches of the register's eight search fields read a substring index
// instead of the whole table. A large register takes a while: the step
// reports its progress.
QString migration5(Database &db)
{
    return AssetSearchIndex::create(db, progressListener());
}

// Searches of one or two characters (common with Chinese names) read an index
// of the values' short pieces on PostgreSQL too; SQLite's index already
// answers them.
QString migration6(Database &db)
{
    if (!AssetSearchIndex::createShortIndex(db, progressListener()))
        return QStringLiteral("服务器未允许建立一、二字搜索索引，一、二字的资产搜索不使用索引");
    return QString();
}

// Holds the engine's lock of the migrations (PostgreSQL: an advisory lock), so that
// workstations starting at once against a new database migrate one after the other.
class MigrationLock
{
public:
    explicit MigrationLock(Database &db) : m_db(db)
    {
        m_db.driver().lockMigrations(m_db);
    }
    ~MigrationLock()
    {
        try {
            m_db.driver().unlockMigrations(m_db);
        } catch (const DbError &) {
            // The lock ends with the session anyway.
        }
    }
    MigrationLock(const MigrationLock &) = delete;
    MigrationLock &operator=(const MigrationLock &) = delete;

private:
    Database &m_db;
};

struct Migration
{
    int version;
    const char *description;
    QString (*apply)(Database &); // returns a remark for the step, or an empty text
};

QString noRemark(void (*step)(Database &), Database &db)
{
    step(db);
    return QString();
}

const Migration kMigrations[] = {
    {1, "创建数据表和初始数据", [](Database &db) { return noRemark(migration1, db); }},
    {2, "资产列表索引", [](Database &db) { return noRemark(migration2, db); }},
    {3, "资产编码唯一", migration3},
    {4, "联系地址加长到255个字符", migration4},
    {5, "资产搜索索引", migration5},
    {6, "一、二字搜索索引", migration6},
};

} // namespace

void Schema::setProgressListener(std::function<void(const QString &)> listener)
{
    progressListener() = std::move(listener);
}

int Schema::latestVersion()
{
    return kMigrations[std::size(kMigrations) - 1].version;
}

const QList<TableDef> &Schema::tables()
{
    static const QList<TableDef> t = buildTables(latestVersion());
    return t;
}

const TableDef *Schema::table(const QString &name)
{
    return findTable(tables(), name);
}

QString Schema::createTableSql(const Dialect &dialect, const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << columnSql(dialect, c);
    const QString head = t.temporary ? dialect.createTempTable(t.name) : QStringLiteral("create table ") + t.name;
    return head + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

int Schema::version(Database &db)
{
    if (db.tableExists(QStringLiteral("schema_version")))
        return db.scalar(QStringLiteral("select max(version) from schema_version")).toInt();
    return db.tableCount() == 0 ? 0 : -1;
}

QStringList Schema::migrate(Database &db, int upTo)
{
    QStringList steps;
    MigrationLock lock(db);
    // Read after taking the lock: another workstation may just have migrated.
    const int current = version(db);
    if (current < 0)
        throw DbError(QStringLiteral("数据库中已有其他数据表，不是本系统的数据库"));
    if (current > latestVersion())
        throw DbError(QStringLiteral("数据库版本 %1 高于本程序支持的版本 %2，请升级程序").arg(current).arg(latestVersion()));
    for (const Migration &m : kMigrations) {
        if (m.version <= current || (upTo > 0 && m.version > upTo))
            continue;
        Transaction tx(db);
        if (!db.tableExists(QStringLiteral("schema_version")))
            db.exec(QStringLiteral("create table schema_version (version integer primary key, applied text)"));
        const QString remark = m.apply(db);
        db.exec(QStringLiteral("insert into schema_version(version, applied) values(?, ?)"),
                {m.version, QDateTime::currentDateTime().toString(Qt::ISODate)});
        tx.commit();
        QString step = QStringLiteral("%1: %2").arg(m.version).arg(QString::fromUtf8(m.description));
        if (!remark.isEmpty())
            step += QStringLiteral("（%1）").arg(remark);
        steps << step;
    }
    return steps;
}

QList<std::pair<QString, QString>> Schema::workViews(const Dialect &d)
{
    const QString nullLong = QStringLiteral("cast(null as %1)").arg(d.longType());
    const QString nullDouble = QStringLiteral("cast(null as %1)").arg(d.doubleType());
    // The asset's columns under the work tables' names, in the order the work tables had them. A
    // row's F_ID is its asset's F_ID.
    const QString asset = QStringLiteral(
        "c.F_mainID as F_ID, c.F_mainID as F_mainID, A.F_code as F_code, A.F_name as F_name, A.F_type as F_type, "
        "A.F_useDept as F_useDept, ");
    const QString figures = QStringLiteral(
        "A.F_begDate as F_begDate, A.F_OriginValue as F_OriginValue, A.F_EndValue as F_endValue, "
        "A.F_Method as F_method, A.F_UseYears as F_useYears, ");
    const QString extended = QStringLiteral("case when c.F_extended = 1 then A.%1 end as %2, ");
    // Twelve times the life, widened on PostgreSQL so that an absurd life cannot fail the read.
    const QString useMonths = d.timesTwelve(QStringLiteral("A.F_UseYears")) + QStringLiteral(" as F_useMonths, ");
    // The month counts follow from F_curMonths: year k = (m - 1) / 12 + 1 and month of the year
    // y = m % 12 with 0 read as 12 (integer division and remainder truncate towards zero on both
    // engines, as in the computation).
    const QString month =
        QStringLiteral("select ") + asset + extended.arg(QStringLiteral("F_Address"), QStringLiteral("F_address"))
        + extended.arg(QStringLiteral("F_useState"), QStringLiteral("F_useState"))
        + extended.arg(QStringLiteral("F_user"), QStringLiteral("F_user"))
        + extended.arg(QStringLiteral("F_addtype"), QStringLiteral("F_addtype")) + figures
        + extended.arg(QStringLiteral("F_amount"), QStringLiteral("F_amount"))
        + useMonths
        + QStringLiteral("c.F_curMonths as F_curMonths, "
                         "case when c.F_curMonths % 12 = 0 then 12 else c.F_curMonths % 12 end as F_ytMonths, "
                         "(c.F_curMonths - 1) / 12 + 1 as F_curYears, %1 as F_ytYears, c.F_curZJ as F_curZJ, "
                         "c.F_leijiZJ as F_leijiZJ, c.F_endZJ as F_endZJ, %2 as F_curZJvalue, c.F_rate as F_rate "
                         "from %3 as c join t_Assets as A on A.F_ID = c.F_mainID")
              .arg(nullLong, nullDouble, d.tempTableName(QStringLiteral("tempZJcalc")));
    // A row whose twelve months are all alike stores January alone (F_2..F_12 null).
    QStringList months{QStringLiteral("c.F_1")};
    for (int i = 2; i <= 12; ++i)
        months << QStringLiteral("coalesce(c.F_%1, c.F_1)").arg(i);
    QString year = QStringLiteral("select ") + asset + figures + useMonths;
    for (int i = 1; i <= 12; ++i)
        year += QStringLiteral("%1 as F_%2, ").arg(months.at(i - 1)).arg(i);
    // The year's total, added month by month from January as the computation adds it.
    year += QStringLiteral("(%1) as F_NDzj from %2 as c join t_Assets as A on A.F_ID = c.F_mainID")
                .arg(months.join(QStringLiteral(" + ")), d.tempTableName(QStringLiteral("tempNDcalc")));
    return {{QStringLiteral("tempZJtj"), month}, {QStringLiteral("tempNDzjtj"), year}};
}

void Schema::createWorkTables(Database &db)
{
    // The engine's preparation first (SQLite's setting of where temporary tables live drops them).
    db.driver().beforeWorkTables(db);
    const QList<std::pair<QString, QString>> views = workViews(db.dialect());
    for (const auto &v : views)
        db.exec(QStringLiteral("drop view if exists %1").arg(db.dialect().tempTableName(v.first)));
    for (const TableDef &t : tables()) {
        if (!t.temporary)
            continue;
        db.exec(QStringLiteral("drop table if exists %1").arg(db.dialect().tempTableName(t.name)));
        db.driver().createWorkTable(db, t);
    }
    for (const auto &v : views)
        db.exec(QStringLiteral("create temporary view %1 as %2").arg(v.first, v.second));
}

std::unique_ptr<Database> Schema::openPrepared(const ConnectionSpec &spec, QString *error, QStringList *steps)
{
    std::unique_ptr<Database> db = Database::open(spec, error);
    if (!db)
        return nullptr;
    try {
        const int before = version(*db);
        QStringList done = migrate(*db);
        // A register migrated while it held duplicate codes gets its unique
        // index once they are corrected.
        if (before >= 3) {
            const QStringList duplicates = tryCreateUniqueCodeIndex(*db);
            if (!duplicates.isEmpty())
                done << QStringLiteral("资产编码重复（%1），编码唯一约束尚未建立").arg(duplicates.join(QStringLiteral("、")));
        }
        if (steps)
            *steps = done;
        createWorkTables(*db);
        // A connection opened again after a break has no work tables.
        db->setAfterReconnect([](Database &d) { createWorkTables(d); });
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return nullptr;
    }
    return db;
}

std::unique_ptr<Database> Schema::createSqlitePrepared(const QString &file, QString *error)
{
    std::unique_ptr<Database> db = Database::createSqlite(file, error);
    if (!db)
        return nullptr;
    try {
        migrate(*db);
        createWorkTables(*db);
        // The new database's backup folder defaults to the program's backup folder.
        db->exec(QStringLiteral("update SysInfo set F_BakPath = ? where F_BakPath = '' or F_BakPath is null"),
                 {AppPaths::defaultBackupFolder()});
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        db.reset();
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        return nullptr;
    }
    return db;
}

} // namespace toreval
