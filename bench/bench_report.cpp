// Times an asset list of 10,000 rows rendered to PDF by the report engine.
//
//   bench_report [rows] [output.pdf] [png-folder]
//
// With a PNG folder, the first two pages and the last one are also written as images.
// With TOREVAL_BENCH_TEMPLATE naming a template file (resources/Qr/frAssetList.xml), that
// template is timed instead of the built-in layout.

#include "reports/DataSource.h"
#include "reports/ReportEngine.h"
#include "reports/ReportModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace toreval;

namespace {

// Every cell of the built-in layout comes from here: a 9 point Text object at x and y 0 inside its
// band, as tall as the band's row, left-aligned and framed on all sides unless told otherwise.
ReportObject text(const QString &name, double x, double width, const QString &content, double height,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int frame = ReportObject::FrameAll)
{
    ReportObject o;
    o.kind = ReportObject::Text;
    o.name = name;
    o.geometry = QRectF(x, 0, width, height);
    o.text = content;
    o.alignment = align;
    o.frameSides = frame;
    o.font.pointSize = 9;
    return o;
}

// Builds the layout timed when no template is given: a title, a page header of column captions, a
// data band that repeats per row of "frxDM", a summary with the count and the sum of original
// values, and a page footer with the date and page numbers.
Report assetList()
{
    Report r;
    r.title = QStringLiteral("固定资产档案列表");
    r.variables << ReportVariable{QStringLiteral("CompanyName"), QStringLiteral("示例有限公司")};
    struct Col
    {
        const char *caption;
        const char *field;
        double width;
        bool number;
    };
    // The widths add up to 190 (25+45+30+22+15+26+27), the width of the title and of the footer's
    // two 95-wide halves, so every band spans the same width.
    const Col cols[] = {
        {"编    码", "F_code", 25, false},   {"名    称", "F_name", 45, false},
        {"使用部门", "F_useDept", 30, false}, {"启用日期", "F_begDate", 22, false},
        {"数    量", "F_amount", 15, true},   {"原值", "F_OriginValue", 26, true},
        {"保管人员", "F_user", 27, false},
    };

    ReportBand title;
    title.kind = ReportBand::ReportTitle;
    title.name = QStringLiteral("ReportTitle1");
    title.height = 16;
    ReportObject caption = text(QStringLiteral("Title"), 0, 190, QStringLiteral("[CompanyName] 固定资产档案列表"), 10,
                                Qt::AlignCenter, ReportObject::NoFrame);
    caption.font.pointSize = 16;
    caption.font.bold = true;
    title.objects << caption;
    r.addBand(title);

    ReportBand header;
    header.kind = ReportBand::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    header.height = 7;
    // x is the running sum of the widths, so each caption starts where the one before it ends; for
    // example, the third caption starts at 25+45 = 70.
    double x = 0;
    for (const Col &c : cols) {
        ReportObject o = text(QString(), x, c.width, QString::fromUtf8(c.caption), 7, Qt::AlignCenter);
        o.font.bold = true;
        o.fillColor = QColor(230, 230, 230);
        header.objects << o;
        x += c.width;
    }
    r.addBand(header);

    ReportBand data;
    data.kind = ReportBand::MasterData;
    data.name = QStringLiteral("MasterData1");
    data.dataSource = QStringLiteral("frxDM");
    data.height = 6;
    // x starts again from 0 so each data cell lies exactly under its caption in the page header.
    x = 0;
    for (const Col &c : cols) {
        // The cell's text is an expression such as [frxDM."F_code"] that the engine fills from the
        // current row of the source bound under that name in main.
        ReportObject o = text(QStringLiteral("mem") + QString::fromLatin1(c.field), x, c.width,
                              QStringLiteral("[frxDM.\"%1\"]").arg(QString::fromLatin1(c.field)), 6,
                              c.number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        // Only the quantity and original value columns are numeric; the quantity shows up to two
        // decimals without a sign, and the original value is shown as currency with digit grouping
        // and two decimals.
        if (c.number)
            o.format = ReportDisplayFormat{ReportDisplayFormat::Number,
                                           QString::fromLatin1(c.field) == QLatin1String("F_amount") ? QStringLiteral("0.##")
                                                                                                   : QStringLiteral("￥,0.00")};
        data.objects << o;
        x += c.width;
    }
    r.addBand(data);

    ReportBand summary;
    summary.kind = ReportBand::Summary;
    summary.name = QStringLiteral("Summary1");
    summary.height = 7;
    // 137 is the sum of the first five widths (25+45+30+22+15), so the count label covers those
    // columns.
    summary.objects << text(QString(), 0, 137, QStringLiteral("合计：[COUNT()] 项"), 7);
    // Placed at 137 with width 26, the total sits right under the original value column.
    ReportObject total = text(QStringLiteral("memTotal"), 137, 26, QStringLiteral("[SUM(<frxDM.\"F_OriginValue\">)]"), 7,
                              Qt::AlignRight | Qt::AlignVCenter);
    total.format = ReportDisplayFormat{ReportDisplayFormat::Number, QStringLiteral("￥,0.00")};
    summary.objects << total;
    r.addBand(summary);

    ReportBand footer;
    footer.kind = ReportBand::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 8;
    footer.objects << text(QString(), 0, 95, QStringLiteral("打印日期：[DATE]"), 8, Qt::AlignLeft | Qt::AlignVCenter,
                           ReportObject::NoFrame);
    footer.objects << text(QStringLiteral("memPage"), 95, 95, QStringLiteral("第 [PAGE#] 页 共 [TOTALPAGES#] 页"), 8,
                           Qt::AlignRight | Qt::AlignVCenter, ReportObject::NoFrame);
    r.addBand(footer);
    return r;
}

// Generates the rows from the index alone, so every run with the same count gets the same data;
// twelve columns are defined, though the built-in layout prints seven.
std::shared_ptr<MemoryDataSource> assets(int count)
{
    static const char *depts[] = {"财务部", "行政部", "技术部", "生产车间", "销售部"};
    static const char *names[] = {"联想台式电脑", "惠普激光打印机", "办公桌", "空调", "叉车", "投影仪"};
    static const char *users[] = {"张三", "李四", "王五", "赵六"};
    auto source = std::make_shared<MemoryDataSource>(
        QStringList{QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_useDept"),
                    QStringLiteral("F_begDate"), QStringLiteral("F_amount"), QStringLiteral("F_OriginValue"),
                    QStringLiteral("F_user"), QStringLiteral("F_spec"), QStringLiteral("F_type"),
                    QStringLiteral("F_useState"), QStringLiteral("F_Address"), QStringLiteral("F_unit")});
    for (int i = 0; i < count; ++i) {
        // For i = 0 this gives code ZC000001, the first name with 0 appended, the first department
        // and user, and an original value of 1000; i = 999 gives 1000 + 999 × 12.5 = 13487.5. Rows
        // with i divisible by 13 get the date 1900-08-14, the others the 15th of month i % 12 + 1
        // in 2021.
        source->appendRow({QStringLiteral("ZC%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                           QString::fromUtf8(names[i % 6]) + QString::number(i % 97),
                           QString::fromUtf8(depts[i % 5]),
                           i % 13 == 0 ? QStringLiteral("1900-08-14") : QStringLiteral("2021-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                           double(1 + i % 3), 1000.0 + (i % 1000) * 12.5, QString::fromUtf8(users[i % 4]),
                           QStringLiteral("型号 %1").arg(i % 31), QStringLiteral("\\\\办公设备\\计算机"),
                           QStringLiteral("在用"), QStringLiteral("%1 号楼").arg(i % 9 + 1), QStringLiteral("台")});
    }
    return source;
}

} // namespace

int main(int argc, char **argv)
{
    // Only set when unset, so a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Without an argument the row count is 10,000; an argument that is not a number gives 0 rows.
    const int rows = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir dir;
    // The default PDF goes to a temporary folder that is removed when the program ends, so only
    // the printed figures remain.
    const QString pdf = args.size() > 2 ? args.at(2) : dir.filePath(QStringLiteral("assets.pdf"));

    DataSourceRegistry registry;
    // The name must match the data band's source and the field expressions, or the data band has
    // no rows to repeat.
    registry.bind(QStringLiteral("frxDM"), assets(rows));
    ReportEngine engine(&registry);
    const QString templateFile = qEnvironmentVariable("TOREVAL_BENCH_TEMPLATE");
    if (templateFile.isEmpty()) {
        engine.setReport(assetList());
    } else if (engine.loadTemplate(templateFile) != ReportEngine::LoadResult::Loaded) {
        std::fprintf(stderr, "cannot read %s %s\n", qPrintable(templateFile), qPrintable(engine.errorString()));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    // The layout is timed on its own; the timer is then restarted so the second figure covers the
    // export call.
    engine.prepare();
    const qint64 layoutMs = timer.elapsed();
    QString error;
    timer.restart();
    if (!engine.exportPdf(pdf, &error)) {
        std::fprintf(stderr, "PDF export failed: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 pdfMs = timer.elapsed();
    std::printf("rows %d, pages %d: layout %lld ms, layout + PDF %lld ms, %lld KiB\n", rows, engine.pageCount(),
                static_cast<long long>(layoutMs), static_cast<long long>(pdfMs),
                static_cast<long long>(QFileInfo(pdf).size() / 1024));
    // Problems the engine collected are printed after the timings without failing the run.
    for (const QString &problem : engine.problems())
        std::printf("problem: %s\n", qPrintable(problem));

    if (args.size() > 3) {
        QDir().mkpath(args.at(3));
        // With one page, index 1 is skipped and page 0 is written twice under the same name; with
        // no pages, last is -1 and every index is skipped. Files are numbered from 1, as in
        // assetlist_1.png.
        const int last = engine.pageCount() - 1;
        for (int page : {0, 1, last}) {
            if (page < 0 || page > last)
                continue;
            engine.renderPageImage(page, 120).save(QDir(args.at(3)).filePath(QStringLiteral("assetlist_%1.png").arg(page + 1)));
        }
    }
    return 0;
}
