/*
 * Builds a per-test world in a fixed order: program folder, login state, scripted messages, then
 * the database. A database that fails to open stops the constructor, leaving ok() false and the
 * reason in error(). Otherwise it seeds the backup path, a category tree and code lists, then
 * loads the options from that data. Helpers write assets straight into the tables and read back
 * rows, log texts and messages; makeMain() adds a main window on demand. The destructor tears down
 * in reverse: the window, the data module and the database, then the process-wide overrides.
 */
#pragma once
// Shared set-up of the tests of the asset card, the asset picker and the
// scrapping windows: a fresh database of the engine under test behind a data
// module, a program folder of its own, scripted message boxes, the category
// tree and code lists the windows fill their boxes from, and the register's
// main window when a test needs one.
#include "TestSupport.h"
#include "WindowShots.h"

#include "core/AppPaths.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/register/TFrmMain.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace toreval::test {

// Sets process-wide state in its constructor and clears it in its destructor, so each test lets
// one instance end before making the next.
class RecordsEnv
{
public:
    RecordsEnv()
    {
        AppPaths::setProgramFolderOverride(home.path());
        LoginState::instance().reset();
        LoginState::instance().CurrentOperator = QStringLiteral("admin");
        msg = std::make_shared<ScriptedMessageService>();
        MessageService::install(msg);
        t = std::make_unique<TestDatabase>();
        // dm stays null here, which is what ok() checks.
        if (!t->ok())
            return;
        dm = std::make_unique<TdmData>();
        // take() hands the connection to the data module; t is kept so its destructor still drops
        // a PostgreSQL database.
        dm->setDatabase(t->take());
        Database &d = db();
        // Points backups into the temporary home, and the next line creates that folder.
        d.exec("update SysInfo set F_BakPath = ?", {home.filePath("backup")});
        QDir().mkpath(home.filePath("backup"));
        // Each row is a code and a path: each level adds three digits to its parent's code (001001
        // lies under 001), and the path begins with two backslashes.
        const char *const tree[][2] = {{"001", "\\\\办公设备"},
                                       {"001001", "\\\\办公设备\\计算机"},
                                       {"001001001", "\\\\办公设备\\计算机\\笔记本"},
                                       {"001002", "\\\\办公设备\\打印机"},
                                       {"002", "\\\\运输设备"}};
        for (const auto &n : tree) {
            const QString path = QString::fromUtf8(n[1]);
            // F_likecode keeps the whole path and F_name its last segment, the text after the
            // final backslash.
            d.exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values(?,?,?,'type')",
                   {QString::fromUtf8(n[0]), path.section(QLatin1Char('\\'), -1), path});
        }
        // The last entry adds a department with an empty name to the list.
        const char *const codes[][2] = {{"usedept", "财务科"}, {"usedept", "设备科"},  {"usedept", "办公室"},
                                        {"usestate", "在用"},  {"usestate", "闲置"},   {"user", "张三"},
                                        {"user", "李四"},      {"unit", "台"},         {"unit", "辆"},
                                        {"addtype", "购入"},   {"addtype", "调入"},    {"deltype", "报废"},
                                        {"deltype", "出售"},   {"usedept", ""}};
        for (const auto &c : codes)
            d.exec("insert into t_code(F_type, F_name) values(?, ?)", {QString::fromUtf8(c[0]), QString::fromUtf8(c[1])});
        // Runs after the seeding, so the options are read from the seeded database.
        LoginState::instance().loadOptionValues(d);
    }
    ~RecordsEnv()
    {
        // The window goes first because it works through dm, and dm before t so the connection
        // closes before the test database is dropped.
        main.reset();
        dm.reset();
        t.reset();
        MessageService::install(nullptr);
        // Clears whatever day a test may have set on the window class.
        TFrmMain::setToday(QDate());
        LoginState::instance().reset();
        AppPaths::setProgramFolderOverride(QString());
    }
    bool ok() const { return t && dm && dm->database(); }
    QString error() const { return t ? t->error() : QString(); }
    Database &db() { return *dm->database(); }

    struct Asset
    {
        QString code;
        QString name;
        QString type;
        QString dept;
        bool scrapped = false;
        QString spec;
        QString delDate = QStringLiteral("1900-08-14");
        QString delType;
        double origin = 1000;
        QString delReason;
    };
    // Writes an asset straight into t_Assets (F_mainID = F_ID); returns its F_ID.
    int addAsset(const Asset &a)
    {
        // Quantity is fixed at 2 and price at origin/2, so quantity times price equals origin;
        // with the default 1000 the price is 500 and F_EndValue is 50, five percent as F_Rate 5
        // says.
        db().exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_delFlag, F_spec, F_amount, F_unit, "
                  "F_price, F_OriginValue, F_Rate, F_EndValue, F_buildDate, F_begDate, F_Method, F_UseYears, "
                  "F_delDate, F_delType, F_delReason, F_RQ1, F_RQ2, F_RQ3) "
                  "values(?,?,?,?,?,?,2,'台',?,?,5,?,'1900-08-14','2020-03-01','平均年限法',5,?,?,?,"
                  "'1900-08-14','1900-08-14','1900-08-14')",
                  {a.code, a.name, a.type, a.dept, a.scrapped ? 1 : 0, a.spec, a.origin / 2, a.origin,
                   a.origin * 5 / 100, a.delDate, a.delType, a.delReason});
        // The row just inserted is taken to be the one with the highest F_ID.
        const int id = db().scalar("select max(F_ID) from t_Assets").toInt();
        db().exec("update t_Assets set F_mainID = F_ID where F_ID = ?", {id});
        return id;
    }
    // Shorthand for an unscrapped asset in a fixed category and the given department.
    int addAsset(const QString &code, const QString &name, const QString &dept = QStringLiteral("财务科"))
    {
        Asset a;
        a.code = code;
        a.name = name;
        a.type = QStringLiteral("\\\\办公设备\\计算机");
        a.dept = dept;
        return addAsset(a);
    }

    // The register's main window with its list run.
    TFrmMain *makeMain()
    {
        main = std::make_unique<TFrmMain>();
        // Initialises the window as if shown and then runs the query, so the asset grid is filled.
        main->initialiseOnShow();
        main->RunAssetQuery();
        return main.get();
    }
    QStringList listedCodes() const
    {
        QStringList codes;
        // Needs makeMain() to have run first; a closed grid yields an empty list.
        DataGrid *g = main->assetGrid();
        for (int r = 0; g->isOpen() && r < g->rowCount(); ++r)
            codes << g->value(r, "F_code").toString();
        return codes;
    }

    // One stored asset row by F_ID (empty when gone).
    QSqlRecord row(int id)
    {
        QSqlQuery q = db().exec("select * from t_Assets where F_ID = ?", {id});
        // An empty record means no such row, e.g. after a delete.
        return q.next() ? q.record() : QSqlRecord();
    }
    // Reads the first column of the first row as an int.
    int count(const QString &sql, const QVariantList &values = {}) { return db().scalar(sql, values).toInt(); }
    // The yyyy-MM-dd form of a stored date, whichever way the engine returns it.
    static QString dateText(const QVariant &v)
    {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return v.toDate().toString("yyyy-MM-dd");
        // A text timestamp keeps its first ten characters, the date part.
        return v.toString().left(10);
    }
    QStringList logTexts()
    {
        QStringList rows;
        // Ordered by F_ID, so entries come oldest first.
        QSqlQuery q = db().exec("select F_OperType from LogRec order by F_ID");
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }
    // Texts of the messages shown so far, with their kinds: "3|text".
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : msg->messages)
            out << QString::number(m.kind) + QLatin1Char('|') + m.text;
        return out;
    }

    // Declared first, so home exists before the constructor uses its path and is removed only
    // after every other member is gone.
    QTemporaryDir home;
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TdmData> dm;
    std::unique_ptr<TFrmMain> main;
    std::shared_ptr<ScriptedMessageService> msg;
};

} // namespace toreval::test
