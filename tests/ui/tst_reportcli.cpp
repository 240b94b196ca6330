// toreval-cli report as a separate process, on SQLite and on PostgreSQL, on a small register:
// 20 pieces of furniture of 办公室 and four computers, one of them scrapped. The register's
// filters choose the rows of the data exports (read back), the department list orders them by
// department and code, the PDF has the pages the template's bands give and the texts of the
// window's print, and every refusal says why, exits 1 and leaves no file (nor a file that was
// there changed, nor a temporary one). The tool links no widgets.
#include "TestSupport.h"

#include "db/Schema.h"
#include "io/SheetReader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString cliPath()
{
    return qEnvironmentVariable("TOREVAL_BINARY_DIR") + QStringLiteral("/src/toreval-cli");
}

// The F_code column of an exported report, in its order.
QStringList exportedCodes(const QString &file)
{
    SheetTable table;
    QString error;
    if (!SheetReader::readSheet(file, QString(), &table, &error)) {
        qWarning("%s: %s", qPrintable(file), qPrintable(error));
        return {QStringLiteral("<unreadable>")};
    }
    const int column = table.columnOf(QStringLiteral("F_code"));
    QStringList codes;
    for (const SheetRow &row : table.rows)
        codes << row.value(column).toString();
    return codes;
}

QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The texts of a PDF without white space (pdftotext spaces Chinese text its own way).
QString pdfText(const QString &file)
{
    QString text = runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

QStringList furniture()
{
    QStringList codes;
    for (int i = 1; i <= 20; ++i)
        codes << QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
    return codes;
}

} // namespace

class TestReportCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filtersChooseTheRows_data();
    void filtersChooseTheRows();
    void departmentListIsOrderedByDepartmentAndCode();
    void pdfHasThePagesAndTextsOfThePrint();
    void usersOwnListTemplate();
    void refusals_data();
    void refusals();
    void toolLinksNoWidgets();

private:
    QStringList target() const
    {
        const ConnectionSpec &s = m_t->spec();
        if (s.engine == Engine::SQLite)
            return {"--db", s.file};
        return {"--pg", QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                            .arg(s.host)
                            .arg(s.port)
                            .arg(s.dbname, s.user)};
    }
    CliRun run(const QStringList &args)
    {
        m_t->db().close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TOREVAL_HOME", m_home.path()); // the user's templates: <home>/Qr
        env.remove("QT_QPA_PLATFORM");             // the command chooses its own
        p.setProcessEnvironment(env);
        p.start(cliPath(), target() + QStringList{"report"} + args);
        CliRun r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        QString error;
        m_t->db().reopen(&error);
        Schema::createWorkTables(m_t->db());
        return r;
    }
    Database &db() { return m_t->db(); }
    void addAsset(const QString &code, const QString &category, const QString &dept, int scrapped = 0)
    {
        db().exec(
            QStringLiteral("insert into t_Assets(F_code, F_name, F_type, F_useDept, F_OriginValue, F_amount, "
                           "F_delFlag) values(?, ?, ?, ?, ?, 1, %1)")
                .arg(scrapped),
            {code, QStringLiteral("资产") + code, category, dept, 1000.0});
    }
    QString out(const QString &name) const { return m_out.filePath(name); }
    void writeTemplate(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(m_home.filePath("Qr"));
        QFile f(m_home.filePath("Qr/" + name + ".xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_out;
    TestDatabase *m_t = nullptr;
};

void TestReportCli::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
    db().exec("update SysInfo set F_Code = '华东测试公司'");
    for (const char *dept : {"办公室", "财务部", "仓库"})
        db().exec("insert into t_code(F_type, F_name) values('usedept', ?)", {QString::fromUtf8(dept)});
    const char *tree[][3] = {{"001", "电脑", "\\\\电脑"},         {"001001", "笔记本", "\\\\电脑\\笔记本"},
                             {"002", "电脑配件", "\\\\电脑配件"}, {"003", "家具", "\\\\家具"},
                             {"004", "耗材", "\\\\耗材"},         {"004001", "笔记本", "\\\\耗材\\笔记本"}};
    for (const auto &node : tree)
        db().exec("insert into t_treecode(F_code, F_name, F_likecode, F_flag) values(?, ?, ?, 'type')",
                  {QString::fromUtf8(node[0]), QString::fromUtf8(node[1]), QString::fromUtf8(node[2])});
    for (const QString &code : furniture())
        addAsset(code, "\\\\家具", "办公室");
    // Entered out of code order: the list prints them by key, the department list by code.
    addAsset("B03", "\\\\电脑配件", "财务部");
    addAsset("B01", "\\\\电脑", "财务部");
    addAsset("B02", "\\\\电脑\\笔记本", "财务部");
    addAsset("B04", "\\\\电脑\\笔记本", "办公室", 1);
}

void TestReportCli::cleanup()
{
    delete m_t;
    m_t = nullptr;
    for (const QString &f : QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(m_out.filePath(f));
    QDir(m_home.filePath("Qr")).removeRecursively();
}

void TestReportCli::filtersChooseTheRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("codes");
    const QStringList all = furniture() + QStringList{"B03", "B01", "B02"};
    QTest::newRow("all in service, xlsx") << QStringList{"--output", "list.xlsx"} << all;
    QTest::newRow("all in service, csv") << QStringList{"--output", "list.csv"} << all;
    QTest::newRow("scrapped too") << QStringList{"--output", "list.csv", "--scrapped"}
                                  << all + QStringList{"B04"};
    QTest::newRow("department") << QStringList{"--output", "list.csv", "--dept", "财务部"}
                                << QStringList{"B03", "B01", "B02"};
    // A category holds its sub-categories, never a sibling whose name begins the same way.
    QTest::newRow("category by name")
        << QStringList{"--output", "list.csv", "--category", "电脑"} << QStringList{"B01", "B02"};
    QTest::newRow("category by path")
        << QStringList{"--output", "list.csv", "--category", "\\\\电脑\\笔记本"} << QStringList{"B02"};
    QTest::newRow("category by path with slashes")
        << QStringList{"--output", "list.csv", "--category", "电脑/笔记本", "--scrapped"}
        << QStringList{"B02", "B04"};
    QTest::newRow("department, category and scrapped")
        << QStringList{"--output", "list.xlsx", "--dept", "办公室", "--category", "电脑", "--scrapped"}
        << QStringList{"B04"};
}

void TestReportCli::filtersChooseTheRows()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, codes);
    options[1] = out(options[1]);
    const CliRun r = run(QStringList{"frAssetList"} + options);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(exportedCodes(options[1]), codes);
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(db().scalar("select count(*) from LogRec where F_EmpName = 'toreval-cli' and F_OperType like ?",
                         {QStringLiteral("打印报表：frAssetList，%1 条资产%").arg(codes.size())})
                 .toInt(),
             1);
}

void TestReportCli::departmentListIsOrderedByDepartmentAndCode()
{
    const CliRun r = run({"frAssetDeptList", "--output", out("dept.csv"), "--dept", "财务部"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(exportedCodes(out("dept.csv")), QStringList({"B01", "B02", "B03"}));
    // Within a category: the key order of the list gives way to the codes.
    QVERIFY(
        run({"frAssetTypeList", "--output", out("type.xlsx"), "--category", "电脑", "--scrapped"}).exitCode ==
        0);
    const QStringList byType = exportedCodes(out("type.xlsx"));
    QCOMPARE(byType, QStringList({"B01", "B02", "B04"}));
}

void TestReportCli::pdfHasThePagesAndTextsOfThePrint()
{
    // frAssetList on A4 landscape, 10 mm margins: 190 mm of page. The first page holds the
    // title (27), the column header (7.5) and the page footer (8): (190 - 42.5) / 6.5 = 22 rows,
    // so 23 assets in service need two pages.
    const QDate dayBefore = QDate::currentDate();
    CliRun r = run({"frAssetList", "--output", out("list.pdf")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(runTool("pdfinfo", {out("list.pdf")}).contains(QRegularExpression("Pages:\\s+2\\n")),
             qPrintable(runTool("pdfinfo", {out("list.pdf")})));
    const QString text = pdfText(out("list.pdf"));
    for (const QString &expected :
         {QStringLiteral("华东测试公司"), QStringLiteral("固定资产档案列表"), QStringLiteral("A01"),
          QStringLiteral("B02"), QStringLiteral("第1页/共2页"), QStringLiteral("第2页/共2页")})
        QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
    QVERIFY(!text.contains("B04"));
    QVERIFY(text.contains("打印日期：" + dayBefore.toString("yyyy-MM-dd")) ||
            text.contains("打印日期：" + QDate::currentDate().toString("yyyy-MM-dd")));

    // The department's three assets: one page, their sum in the summary.
    r = run({"frAssetList", "--output", out("list.pdf"), "--dept", "财务部"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(runTool("pdfinfo", {out("list.pdf")}).contains(QRegularExpression("Pages:\\s+1\\n")));
    const QString one = pdfText(out("list.pdf"));
    QVERIFY(one.contains("B01") && one.contains("B03") && !one.contains("A01"));
    QVERIFY2(one.contains("3,000.00"), qPrintable(one));
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"list.pdf"}));
}

void TestReportCli::usersOwnListTemplate()
{
    // A template of the user's that reads the asset list only is printed from it; the user's
    // copy of a built-in template wins over the built-in one.
    QFile source(sourceDir() + "/resources/Qr/frAssetList.xml");
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray xml = source.readAll();
    xml.replace("固定资产档案列表", "我的资产清单");
    writeTemplate("我的清单", xml);
    writeTemplate("frAssetList", xml);
    for (const QString &name : {QStringLiteral("我的清单"), QStringLiteral("frAssetList")}) {
        const CliRun r = run({name, "--output", out("mine.pdf"), "--dept", "财务部"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString text = pdfText(out("mine.pdf"));
        QVERIFY2(text.contains("我的资产清单") && text.contains("B02"), qPrintable(text));
    }
    // One that reads the main window's current asset has no rows the command can give.
    xml.replace("frxDM", "frxMain");
    writeTemplate("当前资产", xml);
    const CliRun r = run({"当前资产", "--output", out("main.pdf")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("frxMain"), qPrintable(r.err));
    QVERIFY(!QFile::exists(out("main.pdf")));
}

void TestReportCli::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown template")
        << QStringList{"frNoSuch", "--output", "r.pdf"} << "没有名为“frNoSuch”的报表模板";
    QTest::newRow("damaged template")
        << QStringList{"frAssetXD", "--output", "r.pdf"} << "报表模板“frAssetXD”已损坏";
    QTest::newRow("statistics template")
        << QStringList{"frAssetZJtj", "--output", "r.pdf"} << "报表“frAssetZJtj”的数据来自它的统计或记录窗口";
    QTest::newRow("asset card") << QStringList{"frAssetCard", "--output", "r.pdf"}
                                << "报表“frAssetCard”打印主窗口当前资产的卡片";
    QTest::newRow("unknown department") << QStringList{"frAssetList", "--output", "r.pdf", "--dept", "后勤部"}
                                        << "没有名为“后勤部”的使用部门";
    QTest::newRow("unknown category")
        << QStringList{"frAssetList", "--output", "r.csv", "--category", "电"} << "没有名为“电”的资产分类";
    QTest::newRow("category of two paths")
        << QStringList{"frAssetList", "--output", "r.csv", "--category", "笔记本"}
        << "名为“笔记本”的资产分类不止一个";
    QTest::newRow("no assets") << QStringList{"frAssetList", "--output", "r.xlsx", "--dept", "仓库"}
                               << "没有符合条件的资产";
    QTest::newRow("unsupported type")
        << QStringList{"frAssetList", "--output", "r.docx"} << "不支持的输出文件类型“r.docx”";
    QTest::newRow("missing folder") << QStringList{"frAssetList", "--output", "no/such/r.pdf"}
                                    << "无法写入文件";
    QTest::newRow("output is a folder")
        << QStringList{"frAssetList", "--output", "sub.pdf"} << "这是一个文件夹";
}

void TestReportCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    writeTemplate("frAssetXD", "<TorevalReport version=\"1\"><Bands><Band");
    QVERIFY(QDir(m_out.path()).mkpath("sub.pdf"));
    const QString output = out(args[2]);
    args[2] = output;
    // A report that was there stays as it was.
    const bool canHoldOne = QFileInfo(output).absoluteDir().exists() && !QFileInfo(output).isDir();
    if (canHoldOne) {
        QFile before(output);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("earlier report");
    }
    const CliRun r = run(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    if (canHoldOne) {
        QFile after(output);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("earlier report"));
    }
    QDir(m_out.filePath("sub.pdf")).removeRecursively();
    const QStringList left =
        QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(left, canHoldOne ? QStringList{QFileInfo(output).fileName()} : QStringList());
    QCOMPARE(db().scalar("select count(*) from LogRec where F_EmpName = 'toreval-cli'").toInt(), 0);
}

void TestReportCli::toolLinksNoWidgets()
{
    // The reports are laid out and painted by the GUI library alone.
    const QString libraries = runTool("ldd", {cliPath()});
    QVERIFY2(libraries.contains("libQt6Gui"), qPrintable(libraries));
    QVERIFY2(!libraries.contains("libQt6Widgets") && !libraries.contains("libQt6PrintSupport"), qPrintable(libraries));
}

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_reportcli.moc"
