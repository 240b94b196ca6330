// The report templates the program brings along, on demonstration data: every one loads and
// fills without a problem from the data its window binds; the labels' QR codes and bars read
// back as the asset codes (zbarimg); a missing template is an empty report and the user's own
// copy wins over the built-in one. The report chooser's rules, the main window's report
// commands, and the print and design buttons of the statistics, scrap and history windows.
//
// With TOREVAL_SHOTS set to a folder, the pages of every template are also written there.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "db/DemoData.h"
#include "db/DepreciationRun.h"
#include "reports/DataSource.h"
#include "reports/ReportEngine.h"
#include "reports/ReportXml.h"
#include "ui/app/CommandSetup.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/records/TfrmAssetDel.h"
#include "ui/records/TfrmAssetDelTj.h"
#include "ui/register/TFrmMain.h"
#include "ui/reports/ReportCommands.h"
#include "ui/reports/ReportDesignHook.h"
#include "ui/reports/ReportTemplates.h"
#include "ui/reports/TFrmReportGl.h"
#include "ui/reports/TfrmReportPreview.h"
#include "ui/statistics/TfrmAssetNDzjtj.h"
#include "ui/statistics/TfrmAssetZjtj.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace toreval;
using namespace toreval::test;

namespace {

// What a modal window opened by an action showed: its class, caption and, for a preview, the
// texts of all its pages.
struct Seen
{
    // Counts the timer ticks that found a modal widget; each such widget is closed on the same
    // tick, so this is normally the number of windows the action opened, and the tests compare it
    // with 0 or 1.
    int windows = 0;
    QString className;
    QString caption;
    int pages = 0;
    // Filled only when the first window is a TfrmReportPreview, from every page of its engine.
    QStringList texts; // "objectName=text"
    QStringList problems;
};

// Runs `action` and closes every modal window it opens, noting what the first one showed.
Seen watchModal(const std::function<void()> &action)
{
    // Both live in shared pointers so the timeout lambda, which holds its own copy of `seen`,
    // writes into the same record this function returns; the timer is destroyed when the last
    // pointer goes at return.
    auto seen = std::make_shared<Seen>();
    auto timer = std::make_shared<QTimer>();
    // A modal window runs its own event loop inside action(), so this 20 ms timer keeps firing
    // there; closing the window is what lets action() return at all.
    timer->setInterval(20);
    QObject::connect(timer.get(), &QTimer::timeout, [seen] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Only the first window is recorded; any later one is closed without being noted.
        if (++seen->windows == 1) {
            seen->className = QString::fromLatin1(w->metaObject()->className());
            seen->caption = w->windowTitle();
            if (auto *preview = qobject_cast<TfrmReportPreview *>(w)) {
                ReportEngine &engine = preview->engine();
                seen->pages = preview->pageCount();
                for (int p = 0; p < seen->pages; ++p)
                    for (const ReportPageText &t : engine.pageTexts(p))
                        seen->texts << t.objectName + QLatin1Char('=') + t.text;
                seen->problems = engine.problems();
                const QString shots = qEnvironmentVariable("TOREVAL_SHOTS");
                if (!shots.isEmpty()) { // the window as the user sees it
                    // Static, so file numbers keep counting across every call in the process and
                    // one preview never overwrites another.
                    static int shot = 0;
                    preview->resize(1150, 820);
                    // Lets the resize take effect before the window is grabbed.
                    QApplication::processEvents();
                    preview->grab().save(QDir(shots).filePath(QStringLiteral("preview_%1.png").arg(++shot)));
                }
            }
        }
        // A dialog is rejected so its exec() returns; any other modal widget is simply closed.
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    });
    timer->start();
    action();
    // Flushes events still queued by the action before the timer stops, so a window opened at the
    // very end is still seen and closed.
    QApplication::processEvents();
    timer->stop();
    return *seen;
}

// Substring match, so a part such as "0 项" is found inside a longer page text.
bool anyTextContains(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts)
        if (t.contains(part))
            return true;
    return false;
}

// Per-test world: a private home folder, a fresh demonstration database, a scripted message
// service and the login state. The destructor undoes each global setting so the next test starts
// clean.
class ReportEnv
{
public:
    ReportEnv()
    {
        // Points the program folder at the temporary home for the life of this environment; the
        // destructor clears the override again.
        AppPaths::setProgramFolderOverride(home.path());
        LoginState::instance().reset();
        // The company name set here is the text every template must print (see
        // everyTemplateFillsFromItsData) and is written into SysInfo for the command-line test.
        LoginState::instance().Settings = nullptr;
        LoginState::instance().CurrentOperator = QStringLiteral("admin");
        LoginState::instance().CompanyName = QStringLiteral("示范机械有限公司");
        // Messages go to the scripted service, so tests can count and read them through `msg`
        // instead of seeing a dialog.
        msg = std::make_shared<ScriptedMessageService>();
        MessageService::install(msg);
        t = std::make_unique<TestDatabase>();
        // On failure `dm` stays null, ok() is false and init() reports error().
        if (!t->ok())
            return;
        dm = std::make_unique<TdmData>();
        // Hands the test database over to the data module, which owns it from here on.
        dm->setDatabase(t->take());
        DemoDataOptions options;
        // 150 assets with a fixed seed and a last booking date of 2024-06-30; the tests work on
        // June 2024 and the year 2024.
        options.assets = 150;
        options.seed = 9;
        options.lastBookingDate = QDate(2024, 6, 30);
        DemoData::generate(db(), options);
        // Read after the data is generated, since the option values come from the database.
        LoginState::instance().loadOptionValues(db());
        // Also installs the designer hook; chooserRules removes it and calls this again to restore
        // it.
        InstallCommandHandlers();
    }
    ~ReportEnv()
    {
        // Order matters: the main window goes before the data module whose database it uses, and
        // the data module before the test database.
        main.reset();
        dm.reset();
        t.reset();
        // Unbinds every standard source, so a source bound here is never seen by the next test
        // through the global registry.
        for (const QString &n : DataSourceRegistry::standardNames())
            DataSourceRegistry::global().unbind(n);
        MessageService::install(nullptr);
        LoginState::instance().reset();
        AppPaths::setProgramFolderOverride(QString());
    }
    bool ok() const { return t && dm && dm->database(); }
    QString error() const { return t ? t->error() : QString(); }
    Database &db() { return *dm->database(); }

    // With run false the asset query is not run and the list stays empty, as chooserRules needs.
    TFrmMain *makeMain(bool run = true)
    {
        main = std::make_unique<TFrmMain>();
        // Called directly, because the window is never shown.
        main->initialiseOnShow();
        if (run)
            main->RunAssetQuery();
        return main.get();
    }
    // Binds frxDM to the rows of a statement.
    int bind(const QString &sql)
    {
        QSqlQuery q(db().handle());
        if (!q.exec(sql))
            return -1;
        auto source = std::make_shared<SqlQueryDataSource>(q);
        DataSourceRegistry::global().bind(DataSourceRegistry::frxDM, source);
        return source->rowCount();
    }

    QTemporaryDir home;
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TdmData> dm;
    std::shared_ptr<ScriptedMessageService> msg;
    std::unique_ptr<TFrmMain> main;
};

// The 29 built-in template names; the first test checks that the built-in list has this many
// entries.
const char *const kAllTemplates[] = {
    "frAssetBq",     "frAssetList",    "frAssetDeptList", "frAssetCard",     "frAssetTypeList", "frAssetXD",
    "frAssetZJtj",   "frAssetNDzjtj",  "frAssetDetailTj", "frAssetwxcxtj",   "frAssetBGcxtj",   "frAssetJYcxtj",
    "frAssetPJdetail", "frAssetWDdetail", "frcltstatcx",  "frStatFx",        "frAwokeFx",       "frAssetDel",
    "frAssetDeltj",  "frAssetBGman",   "frAssetBGman1",   "frAssetBG",       "frAssetWXman",    "frAssetWXman1",
    "frAssetWX",     "frAssetJYman",   "frAssetJYman1",   "frAssetJY",       "frSPdetailTj",
};

// Keeps only history rows whose asset is still live (F_delFlag = 0); the spaces on both sides let
// it sit between a table name and "order by".
const QString kLive = QStringLiteral(" where F_mainID in (select F_mainID from t_Assets where F_delFlag = 0) ");

} // namespace

class TestReportGl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyTemplateFillsFromItsData();
    void labelCodesReadBack();
    void missingAndUserTemplates();
    void chooserRules();
    void mainReportCommands();
    void statisticsWindowsPrint();
    void scrapAndHistoryWindowsPrint();
    void groupedReportsListEveryAssetOnce();
    void commandLinePrintsWhatTheWindowPrints();

private:
    // Rebuilt in init() and dropped in cleanup(), so each test has its own database.
    std::unique_ptr<ReportEnv> m_env;
};

void TestReportGl::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<ReportEnv>();
    // A failed environment stops the test at once, with the database error as the message.
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
}

void TestReportGl::cleanup()
{
    // Destroys the environment before the next init() builds another, so overrides and bindings
    // never overlap.
    m_env.reset();
}

void TestReportGl::everyTemplateFillsFromItsData()
{
    // Compares counts only: the list below must name as many templates as there are built-in ones.
    QCOMPARE(ReportTemplates::builtInNames().size(), int(std::size(kAllTemplates)));
    TFrmMain *main = m_env->makeMain();
    DataGrid *grid = main->assetGrid();
    QVERIFY(grid->rowCount() > 0);
    // The current asset: one with accessories, changes and repairs, for the card and vouchers.
    const int richest = m_env->db().scalar(
        "select a.F_mainID from t_Assets a where a.F_delFlag = 0 order by "
        "(select count(*) from T_SetREC s where s.F_mainID = a.F_mainID) + "
        "(select count(*) from t_BGrec b where b.F_mainID = a.F_mainID) + "
        "(select count(*) from t_AssetXL x where x.F_mainID = a.F_mainID) + "
        "(select count(*) from t_AssetJY j where j.F_mainID = a.F_mainID) + "
        "(select count(*) from T_FileREC f where f.F_mainID = a.F_mainID) desc, a.F_code").toInt();
    // Makes the richest asset current; locate() gives a negative row when the id is not listed.
    QVERIFY(grid->locate("F_mainID", richest) >= 0);
    main->OpenRecordQueries(true);
    // One client row, so the reminder report bound to t_client has a row and passes the rows
    // check.
    m_env->db().exec("insert into t_client(F_name, F_linkman, F_phone, F_address, F_dqcode, F_dqtype, F_dqNum, "
                     "F_buyDate, F_begDate, F_endDate, F_empname, F_FWname, F_suppler, f_awokeDate) values "
                     "('华东机械厂', '周敏', '0571-88886666', '杭州市西湖区文三路 90 号', 'JS-2024-001', 'XR-200', 2, "
                     "'2023-05-10', '2023-05-20', '2023-05-21', '王强', '陈工', '杭州网点', '2024-07-02')");
    // Two log entries, so the template bound to LogRec has rows to list.
    dmData->WriteLog(QStringLiteral("登录系统"));
    dmData->WriteLog(QStringLiteral("新增固定资产"));

    const QString shots = qEnvironmentVariable("TOREVAL_SHOTS");
    // Inside the demonstration booking range, which ends 2024-06-30.
    const QDate month(2024, 6, 28);
    for (const char *raw : kAllTemplates) {
        const QString name = QString::fromLatin1(raw);
        ReportEngine engine;
        int rows = -1; // rows bound to frxDM; -1: the template reads the main window's sources
        // The six templates of the main window are prepared from its list; the loop picks the one
        // MainReport kind whose template name matches, and the row count is that of the grid,
        // already checked positive.
        if (name == "frAssetBq" || name == "frAssetList" || name == "frAssetCard" || name == "frAssetXD"
            || name == "frAssetDeptList" || name == "frAssetTypeList") {
            const MainReport kinds[] = {MainReport::Labels, MainReport::List, MainReport::DeptList,
                                        MainReport::Card, MainReport::TypeList, MainReport::Detail};
            for (MainReport k : kinds)
                if (name == QLatin1String(mainReportInfo(k).templateName))
                    QVERIFY(PrepareMainReport(main, k, engine));
            rows = grid->rowCount();
        } else {
            // Every other template is loaded straight from the built-ins and must report Loaded,
            // not Missing.
            QCOMPARE(ReportTemplates::load(engine, name), ReportEngine::LoadResult::Loaded);
            if (name == "frAssetZJtj") {
                // The calculation fills tempZJtj first, because bind() runs its statement only
                // once.
                CalcMonthDepreciation(m_env->db(), month, DepreciationRunOptions::forStatistics());
                rows = m_env->bind("select * from tempZJtj order by F_code");
            } else if (name == "frAssetDetailTj") {
                CalcMonthDepreciation(m_env->db(), month, DepreciationRunOptions::forDetail());
                rows = m_env->bind("select t.*,A.F_spec,A.F_factory,A.F_GBcode,A.F_memo1,A.F_buildDate from tempZJtj as t "
                                   "Left join T_Assets as A on t.F_code = A.F_code Order By A.F_code");
            } else if (name == "frAssetNDzjtj") {
                // The year run fills tempNDzjtj, which the year report lists.
                CalcYearDepreciation(m_env->db(), 2024);
                rows = m_env->bind("select * from tempNDzjtj order by F_code");
                engine.setText("MemoDate", QStringLiteral("年  份：2024年"));
            } else if (name == "frcltstatcx" || name == "frStatFx") {
                // Same month run, grouped by department in the statement below; frcltstatcx and
                // frStatFx share these rows and differ only in their header texts.
                CalcMonthDepreciation(m_env->db(), month, DepreciationRunOptions::forAnalysis({}, false));
                rows = m_env->bind("select F_useDept as F_name,sum(F_amount) as F_amount,sum(F_OriginValue) as F_OriginValue, "
                                   "sum(F_endValue) as F_endValue,sum(F_leijiZJ) as F_leijiZJ,sum(F_endZJ) as F_endZJ, "
                                   "sum(F_rate) as F_rate from tempZJtj group by F_useDept order by F_useDept");
                // setTexts returns how many of the named texts the template holds, so equality
                // with the number of pairs means each name exists, here 1 of 1.
                if (name == "frcltstatcx")
                    QCOMPARE(engine.setTexts({{"MemoDate", QStringLiteral("月份：2024-06")}}), 1);
                else
                    QCOMPARE(engine.setTexts({{"Memo1", QStringLiteral("固定资产按使用部门统计")},
                                              {"Memo2", QStringLiteral("使用部门")}}),
                             2);
            } else if (name == "frAssetwxcxtj") {
                rows = m_env->bind("select t.F_code,t.F_name,t.F_type,t.F_spec,t.F_useState,t.F_user, t.F_useDept,xl.F_sendDate,"
                                   "xl.F_memo1,xl.F_wxDate,xl.F_wxprice,xl.F_memo2, xl.F_memo3,xl.F_STemp,xl.F_PZemp from t_AssetXL "
                                   "as xl left join t_Assets as t on xl.F_mainID = t.F_ID Where (t.F_delFlag = 0) Order By t.F_code");
            } else if (name == "frAssetBGcxtj" || name == "frAssetBGman" || name == "frAssetBGman1") {
                // One statement serves the three change-record templates, restricted to live
                // assets by kLive.
                rows = m_env->bind("select * from t_BGrec" + kLive + "order by F_ZCcode, F_ID");
            } else if (name == "frAssetJYcxtj" || name == "frAssetJYman" || name == "frAssetJYman1") {
                rows = m_env->bind("select * from t_AssetJY" + kLive + "order by F_ZCcode, F_ID");
            } else if (name == "frAssetWXman" || name == "frAssetWXman1") {
                rows = m_env->bind("select * from t_AssetXL" + kLive + "order by F_ZCcode, F_ID");
            } else if (name == "frAssetPJdetail") {
                rows = m_env->bind("select t.F_code,t.F_name,t.F_type,t.F_spec,t.F_useState,t.F_user, t.F_useDept,s.F_code as s_code,"
                                   "s.F_name as s_name,s.F_spec as S_spec, s.F_address as s_address,s.F_unit as s_unit,s.F_amount "
                                   "as s_amount, s.F_price as s_price, s.F_totalprice as s_totalprice, s.F_memo1 as s_memo1 from "
                                   "T_SetREC as S left join t_Assets as t on s.F_mainID = t.F_mainID Where (t.F_delFlag = 0) "
                                   "Order By t.F_code");
            } else if (name == "frAssetWDdetail") {
                rows = m_env->bind("select t.F_code,t.F_name,t.F_type,t.F_spec,t.F_useState,t.F_user, t.F_useDept,fl.F_FileDate as "
                                   "fl_fileDate,fl.F_filetype as fl_fileType, fl.F_fileName as Fl_fileName,fl.F_empName as "
                                   "fl_empName,fl.F_address as fl_address, fl.F_memo1 as fl_memo1,fl.F_memo2 as fl_memo2 from "
                                   "T_fileREC as fl left join t_Assets as t on fl.F_mainID = t.F_mainID Where (t.F_delFlag = 0) "
                                   "Order By t.F_code");
            } else if (name == "frAwokeFx") {
                // The constant 2 as F_num gives the template a number column t_client lacks.
                rows = m_env->bind("SELECT F_name,F_linkman,F_phone,F_address,F_dqcode,F_dqtype, F_dqNum,F_buyDate,F_begDate,"
                                   "F_endDate,F_empname,F_FWname, F_suppler, 2 as F_num FROM t_client");
            } else if (name == "frAssetDeltj") {
                // Scrapped assets only; the demonstration data must contain some, which the scrap
                // window test also checks.
                rows = m_env->bind("select * from t_Assets where (F_delFlag = 1) Order By F_Code");
                engine.setText("memoDate", QStringLiteral("自 2024-01-01 至 2024-06-30"));
            } else if (name == "frSPdetailTj") {
                rows = m_env->bind("select * from LogRec order by F_ID");
            } else if (name == "frAssetBG") {
                // The voucher templates get no bound rows, so `rows` stays -1; all 8 named texts
                // must exist, hence the 8.
                QCOMPARE(engine.setTexts({{"memBGDate", "2024-06-01"}, {"memBGuseState", QStringLiteral("闲置")},
                                          {"memBGuser", QStringLiteral("李四")}, {"memBGuseDept", QStringLiteral("设备科")},
                                          {"memBGaddress", QStringLiteral("二号库房")}, {"memBGoriginValue", QStringLiteral("￥12,500")},
                                          {"memBGamount", "1"}, {"memBGmem", QStringLiteral("部门调整")}}),
                         8);
            } else if (name == "frAssetWX") {
                QCOMPARE(engine.setTexts({{"memSendDate", "2024-05-02"}, {"memMemo1", QStringLiteral("不能开机")},
                                          {"memWXdate", "2024-05-06"}, {"memWXprice", QStringLiteral("￥350")},
                                          {"memMemo2", QStringLiteral("更换电源")}, {"memMemo3", QString()},
                                          {"memSTemp", QStringLiteral("张三")}, {"memPZemp", QStringLiteral("王五")}}),
                         8);
            } else if (name == "frAssetJY") {
                QCOMPARE(engine.setTexts({{"memJYname", QStringLiteral("赵六")}, {"memJYdept", QStringLiteral("销售部")},
                                          {"memamount", "1"}}),
                         3);
            }
        }
        // Every template, even one with only header texts, must lay out at least one page.
        const int pages = engine.pageCount();
        QVERIFY2(pages >= 1, raw);
        // Any problem the engine noted while filling fails the test and is listed in the message.
        QVERIFY2(engine.problems().isEmpty(), qPrintable(name + ": " + engine.problems().join("; ")));
        QVERIFY2(!engine.report().isEmpty(), raw);
        // A bound statement with no rows fails here; the loan count is added to the message to
        // help tell why.
        QVERIFY2(rows != 0, qPrintable(name + ": no demonstration rows to show; loans "
                                       + m_env->db().scalar("select count(*) from t_AssetJY").toString()));
        // The company name of the login state is printed on every template that names it.
        QStringList texts;
        for (int p = 0; p < pages; ++p)
            for (const ReportPageText &t : engine.pageTexts(p))
                texts << t.text;
        // Collects the plain texts of all pages, so the company name may appear on any of them.
        QVERIFY2(anyTextContains(texts, QStringLiteral("示范机械有限公司")), raw);
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // Only the first three pages at most are saved, as "<template>_<page>.png".
            for (int p = 0; p < qMin(pages, 3); ++p)
                engine.renderPageImage(p, 110).save(QDir(shots).filePath(QStringLiteral("%1_%2.png").arg(name).arg(p + 1)));
        }
    }
}

void TestReportGl::labelCodesReadBack()
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    // Without zbarimg the test fails instead of being skipped.
    QVERIFY2(!zbar.isEmpty(), "zbarimg is not installed (zbar-tools)");
    TFrmMain *main = m_env->makeMain();
    ReportEngine engine;
    QVERIFY(PrepareMainReport(main, MainReport::Labels, engine));
    const int assets = main->assetGrid()->rowCount();
    // Two labels across and five down: ten a page.
    QCOMPARE(engine.pageCount(), (assets + 9) / 10);
    QStringList expected;
    // The first page holds the first ten rows of the grid, so their codes are what the scan must
    // find.
    for (int r = 0; r < 10; ++r)
        expected << main->assetGrid()->value(r, "F_code").toString();
    QTemporaryDir dir;
    const QString png = dir.filePath("labels.png");
    QVERIFY(engine.renderPageImage(0, 300).save(png));
    QProcess p;
    // -q drops zbarimg's summary, leaving one "TYPE:data" line per code found.
    p.start(zbar, {"-q", png});
    QVERIFY(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QStringList qr, bars;
    for (const QString &l : lines) {
        // Cuts off the 8-character "QR-Code:" prefix here and the 9-character "CODE-128:" prefix
        // below.
        if (l.startsWith("QR-Code:"))
            qr << l.mid(8);
        else if (l.startsWith("CODE-128:"))
            bars << l.mid(9);
    }
    // Sorted, because zbarimg reports codes in its own scan order, not label order.
    qr.sort();
    bars.sort();
    expected.sort();
    // Each of the ten codes must be read exactly once as a QR code and once as a bar code.
    QCOMPARE(qr, expected);
    QCOMPARE(bars, expected);
}

void TestReportGl::missingAndUserTemplates()
{
    // No such template: an empty report without a file name, one blank page.
    ReportEngine engine;
    QCOMPARE(ReportTemplates::load(engine, "frNoSuch"), ReportEngine::LoadResult::Missing);
    QVERIFY(engine.report().isEmpty());
    QVERIFY(engine.fileName().isEmpty());
    // Even with no template the engine lays out one page, and that page has no texts.
    QCOMPARE(engine.pageCount(), 1);
    QVERIFY(engine.pageTexts(0).isEmpty());

    // The built-in copy is read, and saving it goes to the user's template folder.
    const QString user = QDir(AppPaths::templateFolder()).filePath("frAssetList.xml");
    // A path with backslashes and the old .fr3 extension resolves to the same built-in template;
    // its file name is already the user's XML path, so a save lands in the user's folder.
    QCOMPARE(ReportTemplates::load(engine, "\\Qr\\frAssetList.fr3"), ReportEngine::LoadResult::Loaded);
    QCOMPARE(engine.report().title, QStringLiteral("固定资产档案列表"));
    QCOMPARE(engine.fileName(), user);

    // A copy the user saved wins.
    Report mine = engine.report();
    mine.title = QStringLiteral("我的资产清单");
    QDir().mkpath(AppPaths::templateFolder());
    QVERIFY(ReportXml::writeFile(user, mine));
    QCOMPARE(ReportTemplates::load(engine, "frAssetList"), ReportEngine::LoadResult::Loaded);
    QCOMPARE(engine.report().title, QStringLiteral("我的资产清单"));

    // A damaged copy: the window says so and shows an empty report.
    QFile damaged(QDir(AppPaths::templateFolder()).filePath("frAssetZJtj.xml"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("<TorevalReport version=\"1\"><Bands><Band");
    damaged.close();
    WindowReport report;
    report.templateName = "frAssetZJtj";
    // Only the template name is set; RunWindowReport runs with no parent window.
    const Seen seen = watchModal([&] { RunWindowReport(nullptr, report); });
    QCOMPARE(seen.className, QStringLiteral("toreval::TfrmReportPreview"));
    QVERIFY(seen.texts.isEmpty());
    QCOMPARE(m_env->msg->messages.size(), 1);
    QCOMPARE(m_env->msg->messages.first().kind, int(MsgWarning));
}

void TestReportGl::chooserRules()
{
    TFrmMain *main = m_env->makeMain(false); // the list not run yet: empty
    {
        TFrmReportGl chooser(main);
        QCOMPARE(chooser.windowTitle(), QStringLiteral("报表管理器"));
        // Six entries; the tests use row 4 as the type list, row 2 as the department list, and
        // rows 0 and 1 as reports that need a list.
        QCOMPARE(chooser.list()->count(), 6);
        QCOMPARE(chooser.list()->item(4)->text(), QStringLiteral("固定资产分类统计表"));
        auto *design = chooser.findChild<QPushButton *>("btnDesign");
        auto *preview = chooser.findChild<QPushButton *>("btnPreview");
        // Nothing selected: neither button does anything.
        QCOMPARE(watchModal([&] { design->click(); }).windows, 0);
        QCOMPARE(watchModal([&] { preview->click(); }).windows, 0);
        // An empty list: no preview, except the department list (an empty report).
        chooser.list()->setCurrentRow(0);
        QCOMPARE(watchModal([&] { preview->click(); }).windows, 0);
        chooser.list()->setCurrentRow(1);
        QCOMPARE(watchModal([&] { preview->click(); }).windows, 0);
        chooser.list()->setCurrentRow(2);
        const Seen dept = watchModal([&] { preview->click(); });
        QCOMPARE(dept.windows, 1);
        QCOMPARE(dept.caption, QStringLiteral("报表预览 - 固定资产部门统计表"));
        QVERIFY2(dept.problems.isEmpty(), qPrintable(dept.problems.join("; ")));
        // The department report on an empty list still previews, with a total of zero items.
        QVERIFY(anyTextContains(dept.texts, QStringLiteral("总    计：0 项")));
        // 设计 never checks the list: it opens the designer.
        chooser.list()->setCurrentRow(0);
        // The designer opens on row 0 although the list is empty; the class name only has to
        // differ from the preview's.
        const Seen designer = watchModal([&] { design->click(); });
        QCOMPARE(designer.windows, 1);
        QVERIFY(!designer.className.contains("Preview"));
        // Without a designer installed, 设计 opens nothing and says so.
        ReportDesignHook::install(nullptr);
        m_env->msg->clear();
        QCOMPARE(watchModal([&] { design->click(); }).windows, 0);
        // Restores the designer hook for the rest of the test.
        InstallCommandHandlers();
        QCOMPARE(m_env->msg->texts(), QStringList{"该功能在当前版本中尚未提供。"});
        QCOMPARE(m_env->msg->messages.first().kind, int(MsgInformation));
    }

    // With assets listed, each entry previews its report; the type list groups by category.
    main->RunAssetQuery();
    TFrmReportGl chooser(main);
    auto *preview = chooser.findChild<QPushButton *>("btnPreview");
    chooser.list()->setCurrentRow(4);
    const Seen types = watchModal([&] { preview->click(); });
    QCOMPARE(types.windows, 1);
    QVERIFY2(types.problems.isEmpty(), qPrintable(types.problems.join("; ")));
    // One group header per distinct category of the live assets, each text starting with the
    // category label.
    const int categories =
        m_env->db().scalar("select count(distinct F_type) from t_Assets where F_delFlag = 0").toInt();
    QCOMPARE(types.texts.filter(QRegularExpression("^memGroup_F_type=资产类别：")).size(), categories);
    chooser.list()->setCurrentRow(1);
    const Seen list = watchModal([&] { preview->click(); });
    const int assets = main->assetGrid()->rowCount();
    // One code text per listed asset and a summary line with the same count, e.g. 143 assets give
    // "合    计：143 项".
    QCOMPARE(list.texts.filter(QRegularExpression("^mem_F_code=")).size(), assets);
    QVERIFY(list.texts.contains(QStringLiteral("memLabel_Summary1=合    计：%1 项").arg(assets)));
}

void TestReportGl::mainReportCommands()
{
    TFrmMain *main = m_env->makeMain();
    DataGrid *grid = main->assetGrid();
    // 304: the list with the total of the original values, worked out from the table.
    const double total = m_env->db().scalar("select sum(F_OriginValue) from t_Assets where F_delFlag = 0").toDouble();
    Seen seen = watchModal([&] { QVERIFY(main->runCommand(304)); });
    QCOMPARE(seen.caption, QStringLiteral("报表预览 - 固定资产档案列表"));
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join("; ")));
    QVERIFY2(seen.texts.contains("memSum_Summary1_F_OriginValue=" + QLocale(QLocale::English).toString(total, 'f', 2)),
             qPrintable(seen.texts.filter("memSum_Summary1").join('|')));

    // 305: departments, each with its subtotal.
    seen = watchModal([&] { QVERIFY(main->runCommand(305)); });
    // One group footer for each distinct department of the live assets.
    const int depts = m_env->db().scalar("select count(distinct F_useDept) from t_Assets where F_delFlag = 0").toInt();
    QCOMPARE(seen.texts.filter(QRegularExpression("^memLabel_GroupFooter_F_useDept=")).size(), depts);

    // 306: the card of the current asset with its accessories and repairs.
    const int id = m_env->db().scalar("select min(F_mainID) from t_AssetXL where F_mainID in "
                                      "(select F_mainID from t_Assets where F_delFlag = 0)").toInt();
    QVERIFY(grid->locate("F_mainID", id) >= 0);
    QSqlQuery q(m_env->db().handle());
    QVERIFY(q.exec(QStringLiteral("select F_name from T_SetREC where F_mainID = %1 order by F_ID").arg(id)));
    QStringList accessories;
    while (q.next())
        accessories << q.value(0).toString();
    seen = watchModal([&] { QVERIFY(main->runCommand(306)); });
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join("; ")));
    // Strips the object-name prefix so the list holds names only; QCOMPARE also checks their
    // order.
    QCOMPARE(seen.texts.filter(QRegularExpression("^mem_F_name=")).replaceInStrings("mem_F_name=", ""), accessories);
    QVERIFY(seen.texts.contains("val_F_code=" + grid->currentValue("F_code").toString()));
    // Counted here so the card's repair rows can be checked one for one.
    const int repairs = m_env->db().scalar(QStringLiteral("select count(*) from t_AssetXL where F_mainID = %1").arg(id)).toInt();
    QVERIFY(repairs > 0);
    QCOMPARE(seen.texts.filter(QRegularExpression("^mem_F_WXdate=")).size(), repairs);

    // 303 with an empty list does nothing.
    main->OpenAssetList(RowSource("select * from t_Assets where F_ID < 0"));
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(watchModal([&] { main->runCommand(303); }).windows, 0);
    QCOMPARE(watchModal([&] { main->runCommand(308); }).windows, 0);
}

void TestReportGl::statisticsWindowsPrint()
{
    m_env->makeMain();
    {
        TfrmAssetNDzjtj w;
        // A July date selects the year 2024, which the header text must show.
        w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 7, 28));
        w.tbQueryClick();
        QVERIFY(w.grid()->rowCount() > 0);
        const Seen seen = watchModal([&] { w.findChild<QAction *>("tbPrint")->trigger(); });
        QCOMPARE(seen.windows, 1);
        QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join("; ")));
        QVERIFY(seen.texts.contains(QStringLiteral("MemoDate=年  份：2024年")));
        // The preview must contain the code of the window's first grid row.
        QVERIFY(seen.texts.contains("mem_F_code=" + w.grid()->value(0, "F_code").toString()));
        // 设置 opens the designer on the same template.
        QCOMPARE(watchModal([&] { w.findChild<QAction *>("tbSet")->trigger(); }).windows, 1);
    }
    TfrmAssetZjtj w;
    w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 6, 28));
    w.tbQueryClick();
    // The number of rows the month query produced; the report must list each and total the same
    // count.
    const int rows = w.grid()->rowCount();
    QVERIFY(rows > 0);
    const Seen seen = watchModal([&] { w.findChild<QAction *>("tbPrint")->trigger(); });
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join("; ")));
    QCOMPARE(seen.texts.filter(QRegularExpression("^mem_F_code=")).size(), rows);
    QVERIFY(seen.texts.contains(QStringLiteral("memLabel_Summary1=合    计：%1 项").arg(rows)));
}

void TestReportGl::scrapAndHistoryWindowsPrint()
{
    TFrmMain *main = m_env->makeMain();
    // Row 3 becomes current, and its code is kept to find it on the scrap voucher.
    main->assetGrid()->setCurrentRow(3);
    const QString code = main->assetGrid()->currentValue("F_code").toString();
    {
        // The scrap window for the current asset; Button4Click prints its voucher.
        TfrmAssetDel w(CurrentAssetId(main), main);
        const Seen seen = watchModal([&] { w.Button4Click(); });
        QCOMPARE(seen.windows, 1);
        QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join("; ")));
        QVERIFY(seen.texts.contains("val_F_code=" + code));
    }
    TfrmAssetDelTj w(main);
    w.tbQueryClick();
    // Counted from the table, the query window with its defaults must list every scrapped asset.
    const int scrapped = m_env->db().scalar("select count(*) from t_Assets where F_delFlag = 1").toInt();
    QVERIFY(scrapped > 0);
    QCOMPARE(w.grid()->rowCount(), scrapped);
    const Seen seen = watchModal([&] { w.tbPrintClick(); });
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join("; ")));
    QCOMPARE(seen.texts.filter(QRegularExpression("^mem_F_code=")).size(), scrapped);
    // Both date boxes unticked: the open-ended period text.
    QVERIFY2(anyTextContains(seen.texts.filter("memoDate="), QStringLiteral("启用系统")),
             qPrintable(seen.texts.filter("memoDate=").join('|')));
}

// The department and category reports read the list page by page in their own order: with
// many assets of one department and category and no code (as an import leaves them), each
// asset comes exactly once.
void TestReportGl::groupedReportsListEveryAssetOnce()
{
    // 1200 assets sharing an empty code, one category and one department, so ordering by code or
    // group gives many ties.
    Database &db = m_env->db();
    {
        Transaction tx(db);
        for (int i = 0; i < 1200; ++i)
            db.exec("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_delFlag) values('', ?, '\\\\导入', '导入部门', 0)",
                    {QStringLiteral("导入%1").arg(i)});
        // The inserts leave F_mainID null; it is set to F_ID as for other assets.
        db.exec("update t_Assets set F_mainID = F_ID where F_mainID is null");
        tx.commit();
    }
    // Refreshes PostgreSQL's planner statistics after the bulk insert.
    if (db.engine() == Engine::PostgreSQL)
        db.exec("analyze t_Assets");
    TFrmMain *main = m_env->makeMain();
    const int listed = db.scalar("select count(*) from t_Assets where F_delFlag = 0").toInt();
    QTRY_COMPARE_WITH_TIMEOUT(main->assetGrid()->rowCount(), listed, 20000); // counted off the GUI thread
    for (MainReport report : {MainReport::DeptList, MainReport::TypeList}) {
        ReportEngine engine;
        // The source check below stands in for checking this result.
        PrepareMainReport(main, report, engine);
        const std::shared_ptr<DataSource> rows = engine.registry()->source(DataSourceRegistry::frxDM);
        QVERIFY(rows);
        QCOMPARE(rows->rowCount(), listed);
        // Distinct F_ID values: as many as rows means no asset is repeated, and with the row count
        // equal to the live count none is left out.
        QSet<int> ids;
        for (int r = 0; r < rows->rowCount(); ++r)
            ids.insert(rows->value(r, QStringLiteral("F_ID")).toInt());
        QCOMPARE(int(ids.size()), listed);
        // A read error during paging would also leave rows out, so it must be empty.
        QVERIFY(rows->readError().isEmpty());
    }
}

// The texts of a PDF without white space (pdftotext spaces Chinese text its own way).
static QString pdfText(const QString &file)
{
    QProcess p;
    // "-" sends the text to standard output; the wait is at most 60 s and a failed run gives an
    // empty string.
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

void TestReportGl::commandLinePrintsWhatTheWindowPrints()
{
    // toreval-cli report gives the PDF of the main window's report over the same list: the
    // list as the register shows it, then with the scrapped assets and one department.
    Database &db = m_env->db();
    // The command-line process reaches only the database and TOREVAL_HOME, so the company name is
    // stored in SysInfo first.
    db.exec("update SysInfo set F_Code = ?", {LoginState::instance().CompanyName});
    const ConnectionSpec &spec = m_env->t->spec();
    // SQLite is passed as a file, PostgreSQL as a connection string built from the same spec the
    // test database uses.
    const QStringList target = spec.engine == Engine::SQLite
                                   ? QStringList{"--db", spec.file}
                                   : QStringList{"--pg", QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                                             .arg(spec.host).arg(spec.port).arg(spec.dbname, spec.user)};
    // The smallest non-empty department name among live assets, used for the department case.
    const QString dept = db.scalar("select min(F_useDept) from t_Assets where F_delFlag = 0 and F_useDept <> ''").toString();
    TFrmMain *main = m_env->makeMain();
    struct Case
    {
        MainReport report;
        bool scrapped;
        bool department;
    };
    // Seven cases: each main report over the plain list, the list with scrapped assets, and the
    // department report with scrapped assets limited to one department.
    const Case cases[] = {{MainReport::List, false, false},     {MainReport::Labels, false, false},
                          {MainReport::DeptList, false, false}, {MainReport::TypeList, false, false},
                          {MainReport::Detail, false, false},   {MainReport::List, true, false},
                          {MainReport::DeptList, true, true}};
    for (const Case &c : cases) {
        // Sets the window's scrapped box and list tab to match the command-line flags below: tab 0
        // when selecting by department, otherwise tab 1.
        main->findChild<QCheckBox *>("CheckBox1")->setChecked(c.scrapped);
        auto *items = main->findChild<QTreeWidget *>("vleList");
        main->findChild<QTabWidget *>("rpcZClist")->setCurrentIndex(c.department ? 0 : 1);
        if (c.department) {
            // Column 1 of the tree must hold the department exactly once.
            const QList<QTreeWidgetItem *> found = items->findItems(dept, Qt::MatchExactly, 1);
            QCOMPARE(found.size(), 1);
            items->setCurrentItem(found.first());
        }
        main->RunAssetQuery();
        // Expected rows: e.g. without scrapped or department this reads "where F_delFlag in (0, 0)
        // "; with both it adds "and F_useDept = ?" bound to the department.
        const int listed = db.scalar(QStringLiteral("select count(*) from t_Assets where F_delFlag in (0, %1) %2")
                                         .arg(c.scrapped ? 1 : 0)
                                         .arg(c.department ? QStringLiteral("and F_useDept = ?") : QString()),
                                     c.department ? QVariantList{dept} : QVariantList{})
                               .toInt();
        // The list is filled off the GUI thread, so the count is polled for up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(main->assetGrid()->rowCount(), listed, 20000);

        const QString name = QString::fromLatin1(mainReportInfo(c.report).templateName);
        const QString windowPdf = m_env->home.filePath(name + "-window.pdf");
        const QString cliPdf = m_env->home.filePath(name + "-cli.pdf");
        {
            ReportEngine engine;
            QVERIFY(PrepareMainReport(main, c.report, engine));
            QVERIFY(engine.exportPdf(windowPdf));
        }
        // The flags mirror the window state set above: --scrapped for the box, --dept for the
        // selected department.
        QStringList args = target + QStringList{"report", name, "--output", cliPdf};
        if (c.scrapped)
            args << "--scrapped";
        if (c.department)
            args << "--dept" << dept;
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The command line gets the same home folder the test set as the program folder.
        env.insert("TOREVAL_HOME", m_env->home.path());
        cli.setProcessEnvironment(env);
        cli.start(qEnvironmentVariable("TOREVAL_BINARY_DIR") + "/src/toreval-cli", args);
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitCode() == 0, qPrintable(QString::fromUtf8(cli.readAllStandardError())));
        const QString expected = pdfText(windowPdf);
        // Labels carry no company name, so only they are exempt.
        QVERIFY(expected.contains(LoginState::instance().CompanyName) || c.report == MainReport::Labels);
        // Compared without white space, as pdfText returns it.
        QCOMPARE(pdfText(cliPdf), expected);
    }
}

// Runs every private slot, with init() before and cleanup() after each.
QTEST_MAIN(TestReportGl)
#include "tst_reportgl.moc"
