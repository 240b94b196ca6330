// Report templates: the model's identities, the XML file format, damaged and missing files.
#include "ReportTestData.h"

#include "reports/ReportXml.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {

// A template that sets every property away from its default.
Report richReport()
{
    // The title holds the characters XML must escape, so the round trip also tests escaping.
    Report r;
    r.title = QStringLiteral("固定资产 <标签> & \"卡片\"");
    r.page.paper = QPageSize::Custom;
    r.page.customSize = QSizeF(100, 60.5);
    r.page.orientation = QPageLayout::Landscape;
    r.page.marginLeft = 2.5;
    r.page.marginTop = 3;
    r.page.marginRight = 4.25;
    // A zero bottom margin is kept, and a 0 that is read back must not be replaced by a default.
    r.page.marginBottom = 0;
    // Leading and trailing spaces and an empty value must all survive writing and reading.
    r.variables << ReportVariable{QStringLiteral("CompanyName"), QStringLiteral("  示例有限公司 ")}
                << ReportVariable{QStringLiteral("Empty"), QString()};

    // One band of each kind, added in this order. The indices used below rely on it: 0
    // ReportTitle, 1 PageHeader, 3 GroupHeader, 4 MasterData, 6 DetailData, 9 Summary.
    const QList<ReportBand::Kind> kinds{ReportBand::ReportTitle, ReportBand::PageHeader, ReportBand::ColumnHeader,
                                        ReportBand::GroupHeader, ReportBand::MasterData, ReportBand::DetailHeader,
                                        ReportBand::DetailData,  ReportBand::DetailFooter, ReportBand::GroupFooter,
                                        ReportBand::Summary,     ReportBand::PageFooter};
    for (ReportBand::Kind kind : kinds) {
        // The height depends on the kind's enum value, so bands of different kinds get different
        // heights.
        ReportBand b = band(kind, ReportBand::kindName(kind) + QStringLiteral("1"), 7.5 + int(kind));
        r.addBand(b);
    }
    // These pointers into r.bands are taken after the last addBand; they stay usable only while no
    // band is added or removed.
    ReportBand *group = &r.bands[3];
    group->condition = QStringLiteral("frxDM.\"F_useDept\"");
    group->startNewPage = true;
    ReportBand *master = &r.bands[4];
    master->dataSource = QStringLiteral("frxDM");
    master->columns = 3;
    master->columnWidth = 31.5;
    master->columnGap = 2;
    master->rowCount = 4;
    ReportBand *detail = &r.bands[6];
    detail->dataSource = QStringLiteral("frxDetail1");
    detail->masterKey = QStringLiteral("F_mainID");
    detail->detailKey = QStringLiteral("F_mainID");
    detail->printIfEmpty = true;
    r.bands[1].printOnFirstPage = false;

    // The text has a line break, trailing spaces and XML specials, with a date format attached,
    // all of which the file must keep exactly.
    ReportObject text = textObject(QStringLiteral("memName"), QRectF(1.5, 0.25, 40, 6),
                                   QStringLiteral("名称：[frxDM.\"F_name\"]\n第二行 <>&'\"  "),
                                   ReportDisplayFormat{ReportDisplayFormat::Date, QStringLiteral("yyyy年M月d日")});
    text.allowExpressions = false;
    text.font = ReportFont{QStringLiteral("Noto Sans"), 11.5, true, true, true};
    text.textColor = QColor(10, 20, 30);
    text.alignment = Qt::AlignRight | Qt::AlignBottom;
    text.wordWrap = true;
    text.frameSides = ReportObject::FrameLeft | ReportObject::FrameBottom;
    text.frameWidth = 0.35;
    // A half-transparent colour checks that the alpha channel is stored.
    text.frameColor = QColor(200, 0, 0, 128);
    text.fillColor = QColor(240, 240, 200);
    r.addObject(master->id, text);

    ReportObject line;
    line.kind = ReportObject::Line;
    line.name = QStringLiteral("Line1");
    line.geometry = QRectF(0, 5, 90, -3); // lines may run upwards
    r.addObject(master->id, line);

    ReportObject picture;
    picture.kind = ReportObject::Picture;
    picture.name = QStringLiteral("Picture1");
    picture.geometry = QRectF(50, 0, 20, 20);
    picture.text = QStringLiteral("[frxDetail2.\"F_SETimage\"]");
    picture.keepAspect = false;
    r.addObject(r.bands[6].id, picture);

    ReportObject qr;
    qr.kind = ReportObject::QRCode;
    qr.name = QStringLiteral("QR1");
    qr.geometry = QRectF(70, 0, 15, 15);
    qr.text = QStringLiteral("[frxDM.\"F_code\"]");
    qr.alignment = Qt::AlignHCenter | Qt::AlignTop;
    r.addObject(master->id, qr);

    // The copy starts from qr's settings; its id is reset to 0 so it does not keep qr's id.
    ReportObject bar = qr;
    bar.id = 0;
    bar.kind = ReportObject::Barcode;
    bar.name = QStringLiteral("Bar1");
    bar.showText = false;
    // A pattern with a separate section for negative values.
    bar.format = numberFormat(QStringLiteral("￥,0.00;-￥,0.00"));
    r.addObject(r.bands[9].id, bar);

    ReportObject rect;
    rect.kind = ReportObject::Rect;
    rect.geometry = QRectF(0, 0, 10, 10);
    rect.fillColor = Qt::yellow;
    // Justify alignment on a rectangle, kept even though a rectangle draws no text.
    rect.alignment = Qt::AlignJustify | Qt::AlignVCenter;
    r.addObject(r.bands[0].id, rect);
    return r;
}

} // namespace

class TestReportTemplate : public QObject
{
    Q_OBJECT

private slots:
    void identitiesStayUniqueAndStable();
    void roundTripKeepsEveryProperty();
    void damagedFilesGiveAMessage_data();
    void damagedFilesGiveAMessage();
    void sizesUpToTheDesignersLimitsAreRead();
    void oversizedFileIsDamaged();
    void everyTruncationIsRefused();
    void missingTemplateGivesAnEmptyReport();
    void damagedTemplateLeavesTheEngineEmpty();
    void templatePaths();
};

void TestReportTemplate::identitiesStayUniqueAndStable()
{
    Report r;
    ReportBand first = band(ReportBand::MasterData, QStringLiteral("A"), 5,
                            {textObject(QStringLiteral("t1"), QRectF(0, 0, 10, 5), QStringLiteral("x"))});
    // addBand returns the id it assigned, which is positive.
    const int a = r.addBand(first);
    // A band pasted twice keeps nothing of its source's ids.
    ReportBand copy = r.bands.first();
    const int b = r.addBand(copy);
    QVERIFY(a > 0 && b > 0 && a != b);
    const int objA = r.bands.at(0).objects.at(0).id;
    const int objB = r.bands.at(1).objects.at(0).id;
    // Bands and objects draw ids from one shared space, so an object id never equals a band id.
    QVERIFY(objA != objB && objA != a && objA != b && objB != a && objB != b);

    // Moving an object keeps its identity; its old band no longer holds it.
    QVERIFY(r.moveObject(objA, b));
    QCOMPARE(r.bandOfObject(objA)->id, b);
    QCOMPARE(r.bands.at(0).objects.size(), 0);
    QCOMPARE(r.object(objA)->name, QStringLiteral("t1"));

    // Duplicated ids (as in a hand-edited file) are made unique, the first holder keeping its id.
    Report dup;
    dup.bands << band(ReportBand::PageHeader, QStringLiteral("P"), 5) << band(ReportBand::MasterData, QStringLiteral("M"), 5);
    dup.bands[0].id = 7;
    dup.bands[1].id = 7;
    dup.bands[1].objects << textObject(QStringLiteral("x"), QRectF(), QString()) << textObject(QStringLiteral("y"), QRectF(), QString());
    // Both bands share id 7 and both objects share an id, so assignIds has to settle clashes
    // between bands and objects alike.
    dup.assignIds();
    QSet<int> ids{dup.bands[0].id, dup.bands[1].id, dup.bands[1].objects[0].id, dup.bands[1].objects[1].id};
    QCOMPARE(ids.size(), 4);
    // 0 is never a valid id.
    QVERIFY(!ids.contains(0));
    QCOMPARE(dup.bands[0].id, 7);

    // Lookup by name ignores case, as template names are written both ways.
    QVERIFY(r.objectNamed(QStringLiteral("T1")));
    // Removing an object succeeds once; after that the id is gone, so a second removal returns
    // false.
    QVERIFY(r.removeObject(objA));
    QVERIFY(!r.object(objA));
    QVERIFY(!r.removeObject(objA));
}

void TestReportTemplate::roundTripKeepsEveryProperty()
{
    const Report original = richReport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frAssetCard.xml"));
    QString error;
    QVERIFY2(ReportXml::writeFile(path, original, &error), qPrintable(error));

    Report read;
    QVERIFY2(ReportXml::readFile(path, &read, &error), qPrintable(error));
    QCOMPARE(read.bands.size(), original.bands.size());
    // Objects are compared before their band, so a failure names the first object that differs
    // instead of only the band.
    for (int i = 0; i < original.bands.size(); ++i) {
        for (int j = 0; j < original.bands.at(i).objects.size(); ++j)
            QVERIFY2(read.bands.at(i).objects.at(j) == original.bands.at(i).objects.at(j),
                     qPrintable(QStringLiteral("object %1 of band %2").arg(j).arg(i)));
        QVERIFY2(read.bands.at(i) == original.bands.at(i), qPrintable(QStringLiteral("band %1").arg(i)));
    }
    QVERIFY(read.page == original.page);
    QCOMPARE(read.variables, original.variables);
    QCOMPARE(read.title, original.title);
    QVERIFY(read == original);

    // A second write of what was read gives the same bytes.
    QCOMPARE(ReportXml::toXml(read), readAll(path));

    // Through the engine, as the designer saves and the preview loads.
    ReportEngine engine;
    engine.setReport(original);
    QVERIFY(engine.saveTemplate(dir.filePath(QStringLiteral("copy.xml")), &error));
    ReportEngine other;
    // The engine reports how the load went; a file that reads cleanly gives Loaded.
    QCOMPARE(other.loadTemplate(dir.filePath(QStringLiteral("copy.xml"))), ReportEngine::LoadResult::Loaded);
    QVERIFY(other.report() == original);
    QCOMPARE(other.fileName(), dir.filePath(QStringLiteral("copy.xml")));
}

void TestReportTemplate::damagedFilesGiveAMessage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line"); // 0: any line

    const QByteArray head = "<?xml version=\"1.0\"?>\n<TorevalReport version=\"1\">\n<Bands>\n";
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("not xml") << QByteArray("这不是模板\n") << 0;
    // The file ends in the middle of a tag name, so no line is fixed for the error.
    QTest::newRow("truncated") << QByteArray(head + "<Band kind=\"MasterData\" height=\"5\">\n<Obj") << 0;
    QTest::newRow("mismatched tags") << QByteArray(head + "<Band kind=\"MasterData\"></Object>\n</Bands></TorevalReport>") << 4;
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<Report version=\"1\"/>") << 2;
    // No version attribute on the root is treated as damage, reported on its line.
    QTest::newRow("no version") << QByteArray("<TorevalReport/>") << 1;
    QTest::newRow("newer version") << QByteArray("<TorevalReport version=\"99\"/>") << 1;
    QTest::newRow("unknown band kind") << QByteArray(head + "<Band kind=\"Overlay\" height=\"5\"/>\n</Bands></TorevalReport>") << 4;
    QTest::newRow("height not a number")
        << QByteArray(head + "<Band kind=\"MasterData\" height=\"5\"/>\n<Band kind=\"Summary\" height=\"abc\"/>\n</Bands></TorevalReport>") << 5;
    QTest::newRow("negative width")
        << QByteArray(head + "<Band kind=\"MasterData\">\n<Object kind=\"Text\" width=\"-3\" height=\"5\"/>\n</Band></Bands></TorevalReport>") << 5;
    QTest::newRow("bad boolean")
        << QByteArray(head + "<Band kind=\"MasterData\" startNewPage=\"maybe\"/>\n</Bands></TorevalReport>") << 4;
    QTest::newRow("unknown frame side")
        << QByteArray(head + "<Band kind=\"MasterData\">\n<Object kind=\"Text\" frame=\"left,middle\"/>\n</Band></Bands></TorevalReport>") << 5;
    QTest::newRow("zero columns") << QByteArray(head + "<Band kind=\"MasterData\" columns=\"0\"/>\n</Bands></TorevalReport>") << 4;
    QTest::newRow("margins wider than the page")
        << QByteArray("<TorevalReport version=\"1\">\n<Page paper=\"A4\" left=\"150\" right=\"100\"/>\n</TorevalReport>") << 2;
    QTest::newRow("unknown paper") << QByteArray("<TorevalReport version=\"1\">\n<Page paper=\"A99\"/>\n</TorevalReport>") << 2;
    QTest::newRow("garbage after the root")
        << QByteArray("<TorevalReport version=\"1\"></TorevalReport>\n<x>") << 0;
    // Sizes beyond what the designer allows (they would exhaust memory when drawn).
    const QByteArray band = head + "<Band kind=\"MasterData\" ";
    const QByteArray tail = "/>\n</Bands></TorevalReport>";
    QTest::newRow("two billion rows") << QByteArray(band + "rowCount=\"2000000000\"" + tail) << 4;
    // 10001 is one above the 10000 rows that sizesUpToTheDesignersLimitsAreRead accepts.
    QTest::newRow("rows just over") << QByteArray(band + "rowCount=\"10001\"" + tail) << 4;
    QTest::newRow("100,000 mm page")
        << QByteArray("<TorevalReport version=\"1\">\n<Page paper=\"Custom\" width=\"100000\" height=\"297\"/>\n</TorevalReport>") << 2;
    // The top margin alone is taller than the 2000 mm page.
    QTest::newRow("huge margin")
        << QByteArray("<TorevalReport version=\"1\">\n<Page paper=\"Custom\" width=\"2000\" height=\"2000\" top=\"2001\"/>\n</TorevalReport>") << 2;
    QTest::newRow("band height") << QByteArray(band + "height=\"100000\"" + tail) << 4;
    QTest::newRow("column width") << QByteArray(band + "columns=\"2\" columnWidth=\"5000\"" + tail) << 4;
    // 51 is one above the 50 columns accepted in the limits test.
    QTest::newRow("51 columns") << QByteArray(band + "columns=\"51\"" + tail) << 4;
    QTest::newRow("object width")
        << QByteArray(head + "<Band kind=\"MasterData\">\n<Object kind=\"Text\" width=\"1e9\" height=\"5\"/>\n</Band></Bands></TorevalReport>") << 5;
    // -3000 lies beyond the -2000 x accepted in the limits test.
    QTest::newRow("object far away")
        << QByteArray(head + "<Band kind=\"MasterData\">\n<Object kind=\"Line\" x=\"-3000\" width=\"5\"/>\n</Band></Bands></TorevalReport>") << 5;
    QTest::newRow("frame width")
        << QByteArray(head + "<Band kind=\"MasterData\">\n<Object kind=\"Text\" frameWidth=\"11\"/>\n</Band></Bands></TorevalReport>") << 5;
    QTest::newRow("font size")
        << QByteArray(head + "<Band kind=\"MasterData\">\n<Object kind=\"Text\"><Font size=\"201\"/></Object>\n</Band></Bands></TorevalReport>") << 5;
}

void TestReportTemplate::sizesUpToTheDesignersLimitsAreRead()
{
    // Each value equals a limit whose next value up is refused among the damaged rows: 10000 rows,
    // 50 columns, 2000 mm sizes, x of -2000, frame width 10 and font size 200.
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<TorevalReport version=\"1\">\n"
                           "<Page paper=\"Custom\" width=\"2000\" height=\"2000\" left=\"10\"/>\n<Bands>\n"
                           "<Band kind=\"MasterData\" height=\"2000\" rowCount=\"10000\" columns=\"50\">\n"
                           "<Object kind=\"Text\" x=\"-2000\" width=\"2000\" height=\"2000\" frameWidth=\"10\">"
                           "<Font size=\"200\"/></Object>\n</Band></Bands></TorevalReport>";
    Report report;
    QString error;
    QVERIFY2(ReportXml::fromXml(xml, &report, &error), qPrintable(error));
    QCOMPARE(report.bands.size(), 1);
    QCOMPARE(report.bands.first().rowCount, 10000);
    QCOMPARE(report.bands.first().columns, 50);
    QCOMPARE(report.page.customSize, QSizeF(2000, 2000));
}

// The file stays well-formed XML, so its size alone has to make it refused.
void TestReportTemplate::oversizedFileIsDamaged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frBig.xml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<TorevalReport version=\"1\">\n<Variables>\n");
    const QByteArray variable = "<Variable name=\"v\">" + QByteArray(1000, 'x') + "</Variable>\n";
    // QFile::size on a file opened for writing counts the bytes written so far; the loop stops on
    // the first write that takes the file past kMaxFileSize, so it exceeds the limit by less than
    // one variable.
    while (f.size() <= ReportXml::kMaxFileSize)
        f.write(variable);
    f.write("</Variables></TorevalReport>\n");
    f.close();
    Report report;
    QString error;
    QVERIFY(!ReportXml::readFile(path, &report, &error));
    QVERIFY2(error.contains(QStringLiteral("已损坏")), qPrintable(error));
}

void TestReportTemplate::damagedFilesGiveAMessage()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frAssetZJtj.xml"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // The target starts filled, so that a failed read can be shown to leave it exactly as it was.
    Report report = richReport();
    const Report before = report;
    QString error;
    QVERIFY(!ReportXml::readFile(path, &report, &error));
    QVERIFY(report == before); // left as it was
    QVERIFY2(error.contains(QStringLiteral("frAssetZJtj.xml")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("已损坏")), qPrintable(error));
    // The error names the line with the 第 N 行 pattern. For rows with 0, any line is accepted, but
    // both 行 and 列 must appear.
    if (line > 0)
        QVERIFY2(error.contains(QStringLiteral("第 %1 行").arg(line)), qPrintable(error));
    else
        QVERIFY2(error.contains(QStringLiteral("行")) && error.contains(QStringLiteral("列")), qPrintable(error));
}

void TestReportTemplate::everyTruncationIsRefused()
{
    // A full template serialized in memory; each of its prefixes is then parsed in turn.
    const QByteArray xml = ReportXml::toXml(richReport());
    const qsizetype end = xml.lastIndexOf('>');
    QVERIFY(end > 100);
    int refused = 0;
    // Each cut stops before the last '>', so every prefix lacks at least the close of the root
    // element.
    for (qsizetype cut = 0; cut < end; ++cut) {
        Report r;
        QString error;
        if (!ReportXml::fromXml(xml.left(cut), &r, &error)) {
            ++refused;
            QVERIFY(!error.isEmpty());
        }
    }
    // end is both the number of cuts tried and the number expected to be refused.
    QCOMPARE(refused, int(end)); // no strict prefix of a template reads as a template
    Report whole;
    // The uncut text still reads, so the refusals come from the truncation alone.
    QVERIFY(ReportXml::fromXml(xml, &whole));
}

void TestReportTemplate::missingTemplateGivesAnEmptyReport()
{
    QTemporaryDir dir;
    ReportEngine engine;
    engine.setReport(richReport()); // something loaded before
    // A file that does not exist gives Missing, not Damaged, and drops the report loaded before.
    QCOMPARE(engine.loadTemplate(dir.filePath(QStringLiteral("frAssetZJtj.xml"))), ReportEngine::LoadResult::Missing);
    QVERIFY(engine.report().isEmpty());
    QVERIFY(engine.fileName().isEmpty()); // the designer saves it under a name of the user's choice
    QVERIFY(engine.errorString().isEmpty());
    // With no objects in the report, setText finds nothing named MemoDate and returns false.
    QVERIFY(!engine.setText(QStringLiteral("MemoDate"), QStringLiteral("x")));

    // The preview shows one blank page.
    QCOMPARE(engine.pageCount(), 1);
    QVERIFY(engine.pageTexts(0).isEmpty());
    const QImage page = engine.renderPageImage(0, 30);
    QVERIFY(!page.isNull());
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            QCOMPARE(page.pixel(x, y), qRgb(255, 255, 255));
    }
    QVERIFY(engine.exportPdf(dir.filePath(QStringLiteral("empty.pdf"))));
    QVERIFY(readAll(dir.filePath(QStringLiteral("empty.pdf"))).startsWith("%PDF"));
    // An empty report records no problems, unlike a report whose source is unbound.
    QVERIFY(engine.problems().isEmpty());
}

void TestReportTemplate::damagedTemplateLeavesTheEngineEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frAssetList.xml"));
    QVERIFY(ReportXml::writeFile(path, richReport()));
    ReportEngine engine;
    QCOMPARE(engine.loadTemplate(path), ReportEngine::LoadResult::Loaded);
    QVERIFY(!engine.report().isEmpty());

    QByteArray xml = readAll(path);
    // Dropping the closing quote of the kind attribute makes the XML malformed.
    xml.replace("kind=\"MasterData\"", "kind=\"MasterData");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();

    // A damaged file discards the report loaded earlier instead of keeping it.
    QCOMPARE(engine.loadTemplate(path), ReportEngine::LoadResult::Damaged);
    QVERIFY(engine.report().isEmpty());
    QVERIFY(engine.fileName().isEmpty()); // saving never overwrites the damaged file unasked
    QVERIFY2(engine.errorString().contains(QStringLiteral("frAssetList.xml")), qPrintable(engine.errorString()));
    // As with a missing file, the empty engine shows one page.
    QCOMPARE(engine.pageCount(), 1);
}

void TestReportTemplate::templatePaths()
{
    // Only the file name of a backslash path is kept, its .fr3 extension becomes .xml, and it is
    // joined to the folder.
    QCOMPARE(ReportEngine::templatePath(QStringLiteral("/opt/toreval/Qr"), QStringLiteral("\\Qr\\frAssetZJtj.fr3")),
             QStringLiteral("/opt/toreval/Qr/frAssetZJtj.xml"));
    // A trailing slash on the folder is not doubled, and a name without an extension gets .xml.
    QCOMPARE(ReportEngine::templatePath(QStringLiteral("/opt/toreval/Qr/"), QStringLiteral("frAssetBq")),
             QStringLiteral("/opt/toreval/Qr/frAssetBq.xml"));
    // A name already ending in .xml is kept as it is, and a relative folder stays relative.
    QCOMPARE(ReportEngine::templatePath(QStringLiteral("Qr"), QStringLiteral("frAssetWX.xml")),
             QStringLiteral("Qr/frAssetWX.xml"));
}

QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
