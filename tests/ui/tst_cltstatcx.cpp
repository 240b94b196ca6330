// The category analysis chart on the engine under test: the dimensions from cfg_stat, group sums
// and summed rates, the inclusive boundary, scrapped assets only on request, empty and missing
// group values as two groups, the chart's slices, labels and title, the gathering of small
// slices, and the print commands.
//
// Statistics month 2024-07 (m = months since the booking month, straight line, n = 1, U = 12):
//   A1, A2 \\甲 booked 2024-01: P 1200 S 0, m 6: accumulated 600 each, rate 0.5 each -> group 1.
//   B      \\乙 booked 2023-07: P 1200 S 120, m 12 = U: inclusive boundary, accumulated 1080.
//   D      \\乙 scrapped, booked 2024-01: P 1000 S 0, m 6: accumulated 500.
//   E      ''   booked 2024-01: P 100 S 0: accumulated 50;  F  NULL, the same figures.
#include "UsersTestFixture.h"

#include "ui/common/DataGrid.h"
#include "ui/common/GridPrinter.h"
#include "ui/statistics/TfrmCltStatCx.h"
#include "ui/statistics/TfrmStatFrame.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

using namespace toreval;
using namespace toreval::test;

namespace {
bool near(const QList<double> &a, const QList<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (std::fabs(a.at(i) - b.at(i)) > 1e-9)
            return false;
    return true;
}
} // namespace

class TestCltStatCx : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openingState();
    void groupsOfTheCategory();
    void sumsAreNotCutOff();
    void scrappedOnRequest();
    void dimensionByPosition();
    void smallSlicesAreGathered();
    void labelsNeverLieOverEachOther();
    void thirtyCategoriesReadable();
    void printCommands();

private:
    void add(const char *code, const QVariant &type, const char *booked, double P, double S, bool scrapped,
             const char *dept = "设备科")
    {
        m_env->db().exec("insert into t_Assets(F_code,F_name,F_type,F_useDept,F_begDate,F_Method,F_OriginValue,"
                         "F_EndValue,F_UseYears,F_amount,F_delFlag) values(?,?,?,?,?,'平均年限法',?,?,1,1,?)",
                         {QString::fromUtf8(code), QString::fromUtf8(code), type, QString::fromUtf8(dept),
                          QString::fromLatin1(booked), P, S, scrapped ? 1 : 0});
    }
    void query(TfrmCltStatCx &w)
    {
        w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 7, 1));
        w.btnCXClick();
    }
    // name -> (amount, origin, accumulated, rate)
    QMap<QString, QList<double>> groups(TfrmCltStatCx &w)
    {
        QMap<QString, QList<double>> out;
        DataGrid *g = w.grid();
        for (int r = 0; r < g->rowCount(); ++r) {
            const QVariant name = g->value(r, "F_name");
            out.insert(name.isNull() ? QStringLiteral("<null>") : name.toString(),
                       {g->value(r, "F_amount").toDouble(), g->value(r, "F_OriginValue").toDouble(),
                        g->value(r, "F_leijiZJ").toDouble(), g->value(r, "F_rate").toDouble()});
        }
        return out;
    }
    std::unique_ptr<UsersEnv> m_env;
};

void TestCltStatCx::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    add("A1", "\\\\甲", "2024-01-10", 1200, 0, false);
    add("A2", "\\\\甲", "2024-01-20", 1200, 0, false, "财务部");
    add("B", "\\\\乙", "2023-07-05", 1200, 120, false);
    add("D", "\\\\乙", "2024-01-05", 1000, 0, true);
    add("E", "", "2024-01-05", 100, 0, false);
    add("F", QVariant(QMetaType(QMetaType::QString)), "2024-01-05", 100, 0, false);
}

void TestCltStatCx::cleanup()
{
    TfrmStatFrame::setReportHandler(nullptr);
    TfrmCltStatCx::setChartPreviewHandler(nullptr);
    GridPrinter::setPreviewHandler(nullptr);
    m_env.reset();
}

void TestCltStatCx::openingState()
{
    TfrmCltStatCx w;
    QCOMPARE(w.windowTitle(), QStringLiteral("资产统计分析图表"));
    auto *list = w.findChild<QListWidget *>("ListBox1");
    const QStringList expected = {"资产类别", "资产名称", "增加方式", "使用部门", "使用情况", "存放地点", "保管人员"};
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    QCOMPARE(shown, expected);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(w.chart()->title(), QStringLiteral("固定资产统计分析"));
    QVERIFY(!w.findChild<QCheckBox *>("CheckBox1")->isChecked());
    QCOMPARE(w.findChild<QTabWidget *>()->currentWidget(), static_cast<QWidget *>(w.grid()));
    QVERIFY(!w.grid()->isOpen()); // nothing computed on show
    QCOMPARE(w.panelText(2), QStringLiteral("记录总数：0"));
}

void TestCltStatCx::groupsOfTheCategory()
{
    TfrmCltStatCx w;
    query(w);
    const auto g = groups(w);
    QCOMPARE(g.size(), 4); // 甲, 乙, the empty text and the missing value
    QVERIFY(near(g.value("\\\\甲"), (QList<double>{2, 2400, 1200, 1.0})));
    QVERIFY(near(g.value("\\\\乙"), (QList<double>{1, 1200, 1080, 0.9})));
    QVERIFY(near(g.value(""), (QList<double>{1, 100, 50, 0.5})));
    QVERIFY(near(g.value("<null>"), (QList<double>{1, 100, 50, 0.5})));
    QCOMPARE(w.panelText(2), QStringLiteral("记录总数：4"));
    QCOMPARE(w.grid()->column(0).caption, QStringLiteral("资产类别"));
    QCOMPARE(w.chart()->title(), QStringLiteral("资产类别/固定资产统计分析图"));
    // One slice per group, sized by the accumulated depreciation, labelled with its share.
    auto *series = qobject_cast<QPieSeries *>(w.chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->count(), 4);
    double total = 0;
    QStringList labels;
    for (QPieSlice *s : series->slices()) {
        total += s->value();
        labels << s->label();
        QVERIFY(s->isLabelVisible());
    }
    QCOMPARE(total, 2380.0);
    QVERIFY2(labels.contains(QStringLiteral("\\\\甲 50.4%")), qPrintable(labels.join('|'))); // 1200 / 2380
}

void TestCltStatCx::sumsAreNotCutOff()
{
    add("G", "\\\\丙", "2020-01-05", 987654321.99, 1000000, false);
    TfrmCltStatCx w;
    query(w);
    DataGrid *g = w.grid();
    QFont bold = g->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const char *field : {"F_OriginValue", "F_endValue", "F_endZJ"}) {
        const int pos = g->columnIndex(field);
        const QString text = g->footerText(pos);
        QVERIFY2(text.startsWith("￥") && text.size() >= 13, qPrintable(text)); // ￥1,000,120.00 and up
        QVERIFY2(g->column(pos).width >= metrics.horizontalAdvance(text) + 9,
                 qPrintable(QStringLiteral("%1: %2 for %3").arg(field).arg(g->column(pos).width).arg(text)));
    }
}

void TestCltStatCx::scrappedOnRequest()
{
    TfrmCltStatCx w;
    w.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    query(w);
    QVERIFY(near(groups(w).value("\\\\乙"), (QList<double>{2, 2200, 1580, 1.4})));
}

void TestCltStatCx::dimensionByPosition()
{
    TfrmCltStatCx w;
    auto *list = w.findChild<QListWidget *>("ListBox1");
    list->setCurrentRow(3); // the department
    list->item(3)->setText(QStringLiteral("部门")); // the position counts, not the text
    query(w);
    const auto g = groups(w);
    QCOMPARE(g.keys(), (QStringList{"设备科", "财务部"}));
    QCOMPARE(g.value("财务部").at(1), 1200.0);
    QCOMPARE(w.grid()->column(0).caption, QStringLiteral("部门"));
    QCOMPARE(w.chart()->title(), QStringLiteral("部门/固定资产统计分析图"));
}

void TestCltStatCx::smallSlicesAreGathered()
{
    QList<QPair<QString, double>> groups;
    for (int i = 1; i <= 30; ++i)
        groups << qMakePair(QStringLiteral("类%1").arg(i), double(i));
    const auto slices = TfrmCltStatCx::chartSlices(groups);
    // The eleven largest (20..30) keep their slices in their order, the rest (1..19) is "其他".
    QCOMPARE(slices.size(), 12);
    QCOMPARE(slices.first().first, QStringLiteral("类20"));
    QCOMPARE(slices.at(10).first, QStringLiteral("类30"));
    QCOMPARE(slices.last(), qMakePair(QStringLiteral("其他"), 190.0));
    // Few groups stay as they are.
    QCOMPARE(TfrmCltStatCx::chartSlices(groups.mid(0, 5)), groups.mid(0, 5));
}

void TestCltStatCx::labelsNeverLieOverEachOther()
{
    // Labels 50 px wide and 14 px tall beside a circle of radius 100.
    const auto shown = [](const QList<double> &values) {
        return TfrmCltStatCx::visibleLabels(values, QList<double>(values.size(), 50.0), 100, 14);
    };
    // Two halves: labels at 3 and 9 o'clock.
    QCOMPARE(shown({1, 1}), (QList<bool>{true, true}));
    // Four slices of 1% end the pie just left of twelve o'clock, their labels 2.4 px apart
    // in height: only the first keeps its label; the large slice's sits at six o'clock.
    QCOMPARE(shown({96, 1, 1, 1, 1}), (QList<bool>{true, true, false, false, false}));
    // Quarters: every label has room. An empty slice has no label.
    QCOMPARE(shown({1, 1, 1, 1, 0}), (QList<bool>{true, true, true, true, false}));
}

void TestCltStatCx::thirtyCategoriesReadable()
{
    for (int i = 1; i <= 30; ++i)
        add(qPrintable(QStringLiteral("C%1").arg(i)), QStringLiteral("\\\\设备类别%1").arg(i, 2, 10, QChar('0')),
            "2024-01-05", 100.0 * i, 0, false);
    TfrmCltStatCx w;
    w.resize(1100, 700);
    query(w);
    QCOMPARE(w.grid()->rowCount(), 34);
    auto *series = qobject_cast<QPieSeries *>(w.chart()->series().value(0));
    QVERIFY(series->count() <= 12);
    for (QPieSlice *s : series->slices())
        QCOMPARE(s->labelPosition(), QPieSlice::LabelOutside);
    const QString shots = qEnvironmentVariable("TOREVAL_SHOT_DIR");
    if (!shots.isEmpty()) {
        w.show();
        w.findChild<QTabWidget *>()->setCurrentIndex(0);
        QTest::qWait(50);
        w.grab().save(shots + "/cltstatcx-chart.png");
        w.findChild<QTabWidget *>()->setCurrentIndex(1);
        QTest::qWait(50);
        w.grab().save(shots + "/cltstatcx-list.png");
    }
}

void TestCltStatCx::printCommands()
{
    QList<TfrmStatFrame::ReportRequest> requests;
    TfrmStatFrame::setReportHandler([&requests](const TfrmStatFrame::ReportRequest &r) { requests << r; });
    int chartPreviews = 0;
    TfrmCltStatCx::setChartPreviewHandler([&chartPreviews](QChartView *) { ++chartPreviews; });
    QStringList titles;
    GridPrinter::setPreviewHandler([&titles](GridPrinter &p) { titles << p.title(); });
    TfrmCltStatCx w;
    // Nothing while the list is empty.
    w.Button1Click();
    w.tbPrintClick();
    QVERIFY(requests.isEmpty());
    query(w);
    w.Button1Click();
    QCOMPARE(requests.last().templateName, QStringLiteral("frStatFx"));
    QCOMPARE(requests.last().texts, (QList<QPair<QString, QString>>{{"Memo1", "资产类别/固定资产统计分析图"},
                                                                   {"Memo2", "资产类别"}}));
    w.tbPrintClick();
    QCOMPARE(requests.last().templateName, QStringLiteral("frcltstatcx"));
    QCOMPARE(requests.last().texts, (QList<QPair<QString, QString>>{{"MemoDate", "月份：2024-07"}}));
    w.tbSetClick();
    QCOMPARE(requests.last().mode, TfrmStatFrame::ReportRequest::Design);
    w.btnDYClick(); // the list page: the grid
    QCOMPARE(titles, QStringList{"固定资产档案统计分析图表"});
    w.findChild<QTabWidget *>()->setCurrentIndex(0);
    w.btnDYClick(); // the chart page: the chart's preview
    QCOMPARE(chartPreviews, 1);
}

QTEST_MAIN(TestCltStatCx)
#include "tst_cltstatcx.moc"
