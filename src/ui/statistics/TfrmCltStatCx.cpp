/*
 * Runs the asset statistics window. First a month's depreciation is calculated for the login's
 * scope into a work table, and rates are computed over it. Then a grouped statement for the
 * dimension picked in the left list fills the grid. The grid rows feed a pie of accumulated
 * depreciation per group, trimmed to the largest groups plus one remainder slice, and its outside
 * labels are thinned so none overlap. Print and design requests go through TfrmStatFrame's shared
 * report request; the chart page can instead go to a handler shared by all windows, or to a print
 * preview.
 */
#include "TfrmCltStatCx.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "ui/common/StoreAccess.h"
#include "TfrmQueryFrame.h"
#include "TfrmStatFrame.h"

#include "core/Product.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/DepreciationRun.h"
#include "db/QueryStore.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/DateTyping.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace toreval {

namespace {

// One handler shared by every window of this class, held in a function-local static so it exists
// on first use; it stays empty until setChartPreviewHandler fills it.
TfrmCltStatCx::ChartPreview &previewSlot()
{
    static TfrmCltStatCx::ChartPreview handler;
    return handler;
}

// Alignment follows the format: a column with a display format holds a number and is
// right-aligned, and one without is left-aligned.
GridColumn col(const char *field, const QString &title, int width, int footer, const QString &format)
{
    GridColumn c(QLatin1String(field), title, width);
    c.footerType = footer;
    c.displayFormat = format;
    c.alignment = format.isEmpty() ? GridColumn::AlignLeft : GridColumn::AlignRight;
    return c;
}

} // namespace

// Replaces the shared handler for every window, open now or later; an empty handler brings back
// the built-in print preview in btnDYClick.
void TfrmCltStatCx::setChartPreviewHandler(ChartPreview handler)
{
    previewSlot() = std::move(handler);
}

// Quantity and amount formats come from TfrmQueryFrame. Only original value, residual value and
// net value are summed in the footer, while the first column shows the total's title.
QList<GridColumn> TfrmCltStatCx::defaultColumns()
{
    const QString qty = TfrmQueryFrame::quantityFormat();
    const QString amount = TfrmQueryFrame::amountFormat();
    GridColumn name = col("F_name", tr("资产类别"), 200, GridColumn::FooterText, QString());
    name.footerValue = tr("合  计");
    return {name,
            col("F_amount", tr("数  量"), 70, GridColumn::FooterNone, qty),
            col("F_OriginValue", tr("原  值"), 120, GridColumn::FooterSum, amount),
            col("F_endValue", tr("残  值"), 110, GridColumn::FooterSum, amount),
            col("F_leijiZJ", tr("累计折旧"), 120, GridColumn::FooterNone, amount),
            col("F_endZJ", tr("资产净值"), 120, GridColumn::FooterSum, amount),
            col("F_rate", tr("折旧率(%)"), 80, GridColumn::FooterNone, qty)};
}

TfrmCltStatCx::TfrmCltStatCx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCltStatCx"));
    setWindowTitle(tr("资产统计分析图表"));
    resize(1000, 640);

    auto *heading = new QLabel(tr("固定资产档案统计分析图表"), this);
    QFont hf = heading->font();
    hf.setPointSize(hf.pointSize() + 6);
    hf.setBold(true);
    heading->setFont(hf);
    heading->setAlignment(Qt::AlignCenter);

    // left: the dimensions
    auto *left = new QGroupBox(tr("统计方式"), this);
    auto *leftLayout = new QVBoxLayout(left);
    ListBox1 = new QListWidget(left);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Button1 = new QPushButton(tr("打印"), left);
    Button1->setObjectName(QStringLiteral("Button1"));
    leftLayout->addWidget(ListBox1, 1);
    leftLayout->addWidget(Button1);

    // right: tool bar, filter row, pages
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(right);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto act = [&](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        QAction *a = bar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QAction *first = act("tbFirst", tr("首项"), QStyle::SP_MediaSkipBackward);
    QAction *prior = act("tbPrior", tr("前项"), QStyle::SP_MediaSeekBackward);
    QAction *next = act("tbNext", tr("后项"), QStyle::SP_MediaSeekForward);
    QAction *last = act("tbLast", tr("末项"), QStyle::SP_MediaSkipForward);
    bar->addSeparator();
    QAction *print = act("tbPrint", tr("打印"), QStyle::SP_FileDialogDetailedView);
    QAction *set = act("tbSet", tr("设置"), QStyle::SP_FileDialogContentsView);
    act("tbExpert", tr("导出"), QStyle::SP_DialogSaveButton); // no action
    bar->addSeparator();
    QAction *exit = act("tbExit", tr("退出"), QStyle::SP_DialogCloseButton);
    // Moves within the grid's rows, clamped at both ends. Example: at row 0, 前项 asks for -1 and
    // qBound gives 0. On a closed or empty grid nothing moves.
    auto move = [this](int to) {
        if (!m_grid->isOpen() || m_grid->rowCount() == 0)
            return;
        m_grid->setCurrentRow(qBound(0, to, m_grid->rowCount() - 1));
    };
    connect(first, &QAction::triggered, this, [move] { move(0); });
    connect(prior, &QAction::triggered, this, [this, move] { move(m_grid->currentRow() - 1); });
    connect(next, &QAction::triggered, this, [this, move] { move(m_grid->currentRow() + 1); });
    connect(last, &QAction::triggered, this, [this, move] { move(m_grid->rowCount() - 1); });
    connect(print, &QAction::triggered, this, &TfrmCltStatCx::tbPrintClick);
    connect(set, &QAction::triggered, this, &TfrmCltStatCx::tbSetClick);
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    auto *filters = new QHBoxLayout;
    auto *lblMonth = new QLabel(tr("月    份："), right);
    dtpDate = new QDateEdit(QDate::currentDate(), right);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM"));
    dtpDate->setCalendarPopup(false);
    EnableDateTyping(dtpDate);
    lblMonth->setBuddy(dtpDate);
    CheckBox1 = new QCheckBox(tr("包含已报废"), right);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    btnDY = new QPushButton(tr("打印"), right);
    btnDY->setObjectName(QStringLiteral("btnDY"));
    btnCX = new QPushButton(tr("查询"), right);
    btnCX->setObjectName(QStringLiteral("btnCX"));
    filters->addWidget(lblMonth);
    filters->addWidget(dtpDate);
    filters->addSpacing(12);
    filters->addWidget(CheckBox1);
    filters->addStretch(1);
    filters->addWidget(btnDY);
    filters->addWidget(btnCX);

    m_pages = new QTabWidget(right);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_chart = new QChart;
    m_chart->setTitle(tr("固定资产统计分析"));
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_series = new QPieSeries;
    m_series->setPieSize(0.62);
    m_chart->addSeries(m_series);
    // Labels that would lie over each other are left to the legend, again whenever the pie
    // changes size.
    connect(m_chart, &QChart::plotAreaChanged, this, &TfrmCltStatCx::placeLabels);
    m_chartView = new QChartView(m_chart, m_pages);
    m_chartView->setObjectName(QStringLiteral("DBChart1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_grid = new DataGrid(m_pages);
    // The groups come from this connection's work table, and the chart needs them all at once.
    m_grid->model()->setTotalsInBackground(false);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setColumns(defaultColumns());
    m_grid->setTitleClickSorting(false);
    m_grid->setLayoutKey(QStringLiteral("cltstatcx"));
    m_pages->addTab(m_chartView, tr("  图解显示  "));
    m_pages->addTab(m_grid, tr("  列表显示  "));
    // The list page is shown first; the chart page shows what the last successful query drew.
    m_pages->setCurrentIndex(1);

    rightLayout->addWidget(bar);
    rightLayout->addLayout(filters);
    rightLayout->addWidget(m_pages, 1);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({170, 830});

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Four status panels. This class writes only panel 2 (the row count) and panel 3 (the
    // publisher name, right-aligned and not stretched); panelText can read any of them.
    const int widths[4] = {150, 150, 150, 100};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setMinimumWidth(widths[i]);
        status->addWidget(m_panels[i], i == 3 ? 0 : 1);
    }
    m_panels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addWidget(splitter, 1);
    main->addWidget(status);

    connect(btnCX, &QPushButton::clicked, this, &TfrmCltStatCx::btnCXClick);
    connect(btnDY, &QPushButton::clicked, this, &TfrmCltStatCx::btnDYClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmCltStatCx::Button1Click);
    // Clicking a dimension reruns the whole query, so the list works as the grouping picker.
    connect(ListBox1, &QListWidget::itemClicked, this, &TfrmCltStatCx::btnCXClick);

    // The dimensions, the layout and the status bar; nothing is computed yet.
    TdmData *dm = TdmData::instance();
    if (dm && dm->database()) {
        try {
            ListBox1->addItems(QueryStore::statDimensions(*dm->database()));
        } catch (const DbError &e) {
            showDbError(tr("打开操作失败，请检查数据连接... "), e);
        }
        // The display formats are set again after the stored layout is loaded, so the current
        // quantity and amount formats override those saved with the layout.
        dm->LoadGridLayout(m_grid, QStringLiteral("cltstatcx"));
        const QString qty = TfrmQueryFrame::quantityFormat();
        const QString amount = TfrmQueryFrame::amountFormat();
        m_grid->setColumnDisplayFormat(QStringLiteral("F_amount"), qty);
        m_grid->setColumnDisplayFormat(QStringLiteral("F_rate"), qty);
        for (const char *f : {"F_OriginValue", "F_endValue", "F_leijiZJ", "F_endZJ"})
            m_grid->setColumnDisplayFormat(QLatin1String(f), amount);
        // The first count shown is the work table's row count, and btnCXClick later replaces it
        // with the number of groups. If the lambda does not run to its end, rows stays 0.
        int rows = 0;
        callStore("TfrmCltStatCx", tr("操作失败，请检查数据连接... "),
                  [&rows](Database &db) { rows = QueryStore::workTableRows(db); });
        m_panels[2]->setText(tr("记录总数：") + QString::number(rows));
    }
    // Selecting the first dimension lets position() and dimensionText() name it before any click.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    m_panels[3]->setText(PublisherName() + QStringLiteral(" "));
}

void TfrmCltStatCx::Execute(QWidget *parent)
{
    TfrmCltStatCx w(parent);
    DispFormPos(&w, 0);
    w.exec();
}

QString TfrmCltStatCx::panelText(int panel) const
{
    // A panel number outside 0 to 3 gives an empty string instead of reading past the four labels.
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

int TfrmCltStatCx::position() const
{
    // With nothing selected currentRow is -1; it is clamped to 0 so the grouped statement gets the
    // first dimension.
    return qMax(0, ListBox1->currentRow());
}

QString TfrmCltStatCx::dimensionText() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    // Without a selection the caption falls back to the default title of the first column.
    return item ? item->text() : tr("资产类别");
}

void TfrmCltStatCx::btnCXClick()
{
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    const QDate picked = dtpDate->date();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        // Day 28 exists in every month, so any picked month gives a valid date. Example:
        // 2023-03-31 becomes 2023-03-28. The 包含已报废 box goes into the analysis run options.
        CalcMonthDepreciation(*db, QDate(picked.year(), picked.month(), 28),
                              DepreciationRunOptions::forAnalysis(LoginState::instance().scopeCriteria(),
                                                                  CheckBox1->isChecked()));
        // Rates are computed over the work table just filled, so this call must follow the
        // depreciation run and come before the grouped statement.
        QueryStore::computeRates(*db);
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        // The grid is closed so that rows of an earlier month are not shown after the failure.
        m_grid->close();
        showDbError(tr("折旧计算失败，请检查数据连接... "), e);
        return;
    }
    QApplication::restoreOverrideCursor();
    // The month is recorded only after a successful run.
    m_queriedMonth = picked.toString(QStringLiteral("yyyy-MM"));
    // The first column is retitled to the chosen dimension before the rows arrive.
    m_grid->setColumnCaption(QStringLiteral("F_name"), dimensionText());
    // dm is not null here, because db was taken from it and checked above.
    dm->OpenQuery(QueryStore::groupedStatement(position()), m_grid);
    // A grid that failed to open counts as zero groups, and column widths and the chart are only
    // touched when there are groups.
    const int groups = m_grid->isOpen() ? m_grid->rowCount() : 0;
    if (groups > 0) {
        m_grid->widenColumnsToContents();
        fillChart();
    }
    m_panels[2]->setText(tr("记录总数：") + QString::number(groups));
}

// Returns the groups unchanged when they already fit or when their positive total is not above
// zero. Otherwise it keeps, in their input order, at most maxSlices - 1 of the largest groups that
// each reach minShare of the total, and appends one 其他 slice summing all the others. Example with
// maxSlices 4 and minShare 0.05: 50, 30, 10, 6, 4 (total 100) gives 50, 30, 10 and 其他 10. Because
// the list is longer than maxSlices, 其他 always gathers at least two groups.
QList<QPair<QString, double>> TfrmCltStatCx::chartSlices(const QList<QPair<QString, double>> &groups, int maxSlices,
                                                         double minShare)
{
    double total = 0;
    for (const auto &g : groups)
        total += qMax(0.0, g.second);
    if (groups.size() <= maxSlices || total <= 0)
        return groups;
    // Keep the largest groups (at least minShare each, at most maxSlices - 1), gather the rest.
    QList<int> order;
    for (int i = 0; i < groups.size(); ++i)
        order << i;
    // The stable sort keeps equal values in their input order, so ties are decided by position.
    std::stable_sort(order.begin(), order.end(),
                     [&groups](int a, int b) { return groups.at(a).second > groups.at(b).second; });
    QSet<int> kept;
    for (int i : order) {
        // The loop stops at the first group below the share, since every later group in this order
        // is no larger.
        if (kept.size() >= maxSlices - 1 || groups.at(i).second < minShare * total)
            break;
        kept.insert(i);
    }
    QList<QPair<QString, double>> out;
    double rest = 0;
    for (int i = 0; i < groups.size(); ++i) {
        if (kept.contains(i))
            out << groups.at(i);
        else
            rest += groups.at(i).second;
    }
    out << qMakePair(tr("其他"), rest);
    return out;
}

// Label points lie on a circle of labelRadius, starting at the top and running clockwise as the
// pie does by default: x = r·sin, y = -r·cos, with y growing downward. Example with values 3 and 1
// (total 4): the first span is 1.5π with its middle at 0.75π, so its label sits at (0.71r, 0.71r),
// lower right. The second has its middle at 1.75π and sits at (-0.71r, -0.71r), upper left.
QList<bool> TfrmCltStatCx::visibleLabels(const QList<double> &values, const QList<double> &widths,
                                         double labelRadius, double lineHeight)
{
    double total = 0;
    for (double v : values)
        total += qMax(0.0, v);
    // No label is shown when no value is positive.
    QList<bool> shown(values.size(), false);
    if (total <= 0)
        return shown;
    QList<QRectF> boxes(values.size());
    double start = 0;
    for (int i = 0; i < values.size(); ++i) {
        const double span = qMax(0.0, values.at(i)) / total * 2 * M_PI;
        const double mid = start + span / 2;
        start += span;
        const double x = labelRadius * std::sin(mid);
        const double y = -labelRadius * std::cos(mid);
        const double w = widths.value(i);
        // A label on the right starts at its point, one on the left ends there.
        boxes[i] = QRectF(x >= 0 ? x : x - w, y - lineHeight / 2, w, lineHeight);
    }
    // Slices with zero or negative values get no label. The rest are tried largest first, and a
    // label is kept only if its box meets none already kept, so a small slice gives way to a
    // larger neighbour.
    QList<int> order;
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i) > 0)
            order << i;
    std::stable_sort(order.begin(), order.end(), [&values](int a, int b) { return values.at(a) > values.at(b); });
    QList<QRectF> kept;
    for (int i : order) {
        const bool clear = std::none_of(kept.cbegin(), kept.cend(), [&](const QRectF &k) { return k.intersects(boxes.at(i)); });
        if (clear) {
            kept << boxes.at(i);
            shown[i] = true;
        }
    }
    return shown;
}

void TfrmCltStatCx::placeLabels()
{
    const QList<QPieSlice *> slices = m_series->slices();
    if (slices.isEmpty())
        return;
    const QRectF area = m_chart->plotArea();
    if (area.width() < 10 || area.height() < 10) {
        // Not laid out yet: every label for now, decided again once the pie has its size.
        for (QPieSlice *slice : slices)
            slice->setLabelVisible(true);
        return;
    }
    // The pie radius is the series' size share of the shorter side, and labels sit past the arm
    // plus 4 pixels. Example: a 600 by 400 area with pie size 0.62 gives radius 124, and with the
    // 0.12 arm factor set in fillChart the label radius is 124 × 1.12 + 4 = 142.88.
    const double radius = m_series->pieSize() * qMin(area.width(), area.height()) / 2;
    QList<double> values, widths;
    double lineHeight = 0;
    for (QPieSlice *slice : slices) {
        const QFontMetricsF metrics(slice->labelFont());
        values << slice->value();
        // Six pixels of padding per label and two per line stop labels that only touch from
        // counting as clear of each other.
        widths << metrics.horizontalAdvance(slice->label()) + 6;
        lineHeight = qMax(lineHeight, metrics.height() + 2);
    }
    const QList<bool> shown = visibleLabels(values, widths, radius * (1 + slices.first()->labelArmLengthFactor()) + 4,
                                            lineHeight);
    for (int i = 0; i < slices.size(); ++i)
        slices.at(i)->setLabelVisible(shown.at(i));
}

void TfrmCltStatCx::fillChart()
{
    QList<QPair<QString, double>> groups;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        groups << qMakePair(m_grid->value(r, QStringLiteral("F_name")).toString(),
                            m_grid->value(r, QStringLiteral("F_leijiZJ")).toDouble());
    // Old slices are cleared first; the percentages are shares of the positive total over all
    // groups, not only of the slices drawn.
    m_series->clear();
    double total = 0;
    for (const auto &g : groups)
        total += qMax(0.0, g.second);
    for (const auto &[name, value] : chartSlices(groups)) {
        // Example: a group of 250 in a total of 2000 gets the label "name 12.5%"; an empty name is
        // shown as （空）.
        const double share = total > 0 ? value / total * 100.0 : 0.0;
        QPieSlice *slice = m_series->append(name, value);
        const QString label = (name.isEmpty() ? tr("（空）") : name) + QStringLiteral(" ") +
                              QString::number(share, 'f', 1) + QStringLiteral("%");
        slice->setLabel(label);
        // All labels start visible, and placeLabels then hides those that would overlap.
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelArmLengthFactor(0.12);
    }
    // The title carries the dimension, and Button1Click passes it to its report as Memo1.
    m_chart->setTitle(dimensionText() + tr("/固定资产统计分析图"));
    placeLabels();
}

void TfrmCltStatCx::btnDYClick()
{
    // On the chart page the shared handler, when set, takes the print in place of the preview.
    if (m_pages->currentWidget() == m_chartView) {
        if (previewSlot()) {
            previewSlot()(m_chartView);
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintPreviewDialog preview(&printer, this);
        // The preview repaints by rendering the chart view onto the printer whenever it requests a
        // paint.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
            QPainter painter(p);
            m_chartView->render(&painter);
        });
        preview.exec();
        return;
    }
    // On the list page a closed grid has nothing to print, but an open empty grid still goes to
    // PrintGrid.
    if (!m_grid->isOpen())
        return;
    if (TdmData *dm = TdmData::instance())
        dm->PrintGrid(m_grid, tr("固定资产档案统计分析图表"), 1, QStringLiteral("date"), QString());
}

void TfrmCltStatCx::Button1Click()
{
    if (!m_grid->isOpen() || m_grid->rowCount() == 0)
        return;
    TfrmStatFrame::ReportRequest request;
    request.templateName = QStringLiteral("frStatFx");
    // Memo1 holds the chart title from the last fillChart; Memo2 holds the dimension selected now.
    request.texts = {{QStringLiteral("Memo1"), m_chart->title()}, {QStringLiteral("Memo2"), dimensionText()}};
    request.data = m_grid;
    request.window = this;
    TfrmStatFrame::requestReport(request);
}

void TfrmCltStatCx::tbPrintClick()
{
    if (!m_grid->isOpen() || m_grid->rowCount() == 0)
        return;
    TfrmStatFrame::ReportRequest request;
    request.templateName = QStringLiteral("frcltstatcx");
    // The month text is read from the picker at the time of printing.
    request.texts = {{QStringLiteral("MemoDate"), tr("月份：") + dtpDate->date().toString(QStringLiteral("yyyy-MM"))}};
    request.data = m_grid;
    request.window = this;
    TfrmStatFrame::requestReport(request);
}

void TfrmCltStatCx::tbSetClick()
{
    // Design requires a filled grid as well as a passing CommandRights::require(302).
    if (!m_grid->isOpen() || m_grid->rowCount() == 0 || !CommandRights::require(302))
        return;
    TfrmStatFrame::ReportRequest request;
    request.mode = TfrmStatFrame::ReportRequest::Design;
    request.templateName = QStringLiteral("frcltstatcx");
    request.data = m_grid;
    request.window = this;
    TfrmStatFrame::requestReport(request);
}

} // namespace toreval
