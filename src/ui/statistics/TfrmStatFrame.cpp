/*
 * Implements the shared statistics frame. The constructor builds the filter row's box layout and
 * wires four toolbar actions to their slots. The add...() helpers put label/control pairs into
 * that row and set the protected pointers (dtpDate, cbbUseDept, edtCode, edttype, btnType) that
 * displayFilter(), fillDeptBox() and btnTypeClick() read. openDisplay() opens the grid on
 * AssetStore's list statement built from displayFilter(). Printing, the designer and category
 * picking go through process-wide replaceable function slots, so tests or the report engine can
 * substitute them.
 */
#include "TfrmStatFrame.h"

#include "ui/common/CommandRights.h"
#include "core/Product.h"
#include "db/AssetStore.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/ListWindow.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/DeptBox.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/common/EnterKeyNavigator.h"
#include "ui/common/DateTyping.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QTableView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Function-local statics create the slots on first use and share them across all windows of the
// frame; an empty std::function means nothing is installed.
TfrmStatFrame::ReportHandler &reportHandlerSlot()
{
    static TfrmStatFrame::ReportHandler handler;
    return handler;
}

TfrmStatFrame::CategoryPicker &categoryPickerSlot()
{
    static TfrmStatFrame::CategoryPicker picker;
    return picker;
}

} // namespace

void TfrmStatFrame::setReportHandler(ReportHandler handler)
{
    reportHandlerSlot() = std::move(handler);
}

bool TfrmStatFrame::hasReportHandler()
{
    return bool(reportHandlerSlot());
}

void TfrmStatFrame::setCategoryPicker(CategoryPicker picker)
{
    categoryPickerSlot() = std::move(picker);
}

// Only the caption and layout key reach ListWindow; the other Setup texts stay empty.
TfrmStatFrame::TfrmStatFrame(const QString &caption, const QString &layoutKey, QWidget *parent)
    : ListWindow(Setup{QString(), caption, layoutKey, QString()}, parent)
{
    m_filterLayout = new QHBoxLayout(filterPanel());
    m_filterLayout->setContentsMargins(8, 6, 8, 6);
    m_filterLayout->setSpacing(4);
    // The stretch is added first and kept last, because addFilter() inserts before it, which keeps
    // the filters packed to the left.
    m_filterLayout->addStretch(1);

    DBGridEh1->setTitleClickSorting(true);
    DBGridEh1->setMemoClickRule(DataGrid::MemoMarkerOnly);

    connect(m_toolBar->tbQuery, &QAction::triggered, this, &TfrmStatFrame::tbQueryClick);
    connect(m_toolBar->tbPrint, &QAction::triggered, this, &TfrmStatFrame::tbPrintClick);
    connect(m_toolBar->tbSet, &QAction::triggered, this, &TfrmStatFrame::tbSetClick);
    connect(m_toolBar->tbExpert, &QAction::triggered, this, &TfrmStatFrame::tbExpertClick);
    resize(1024, 640);
}

// ---------------------------------------------------------------- filters

void TfrmStatFrame::addFilter(const QString &label, QWidget *control, QWidget *extra)
{
    // Before the closing stretch; a gap between the filters.
    int at = m_filterLayout->count() - 1;
    // For example, in an empty row count is 1 (the stretch), so at is 0, no spacing is added, the
    // label goes to 0 and the control to 1. With the next filter, count is 3 and at is 2, so a 12
    // px spacing goes to 2, the label to 3, the control to 4, and the stretch ends at 5.
    if (at > 0)
        m_filterLayout->insertSpacing(at++, 12);
    auto *l = new QLabel(label, filterPanel());
    l->setBuddy(control);
    m_filterLayout->insertWidget(at++, l);
    m_filterLayout->insertWidget(at++, control);
    if (extra)
        m_filterLayout->insertWidget(at++, extra);
}

QDateEdit *TfrmStatFrame::addDatePicker(const QString &label, const QString &displayFormat)
{
    dtpDate = new QDateEdit(filterPanel());
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(displayFormat);
    dtpDate->setCalendarPopup(false); // up/down arrows
    EnableDateTyping(dtpDate);
    dtpDate->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    const QDate today = QDate::currentDate();
    // Day 28 exists in every month, so the date is always valid whatever the current month.
    dtpDate->setDate(QDate(today.year(), today.month(), 28));
    // The width fits the text "0000-00" with 40 px to spare for the up/down arrows.
    dtpDate->setMinimumWidth(dtpDate->fontMetrics().horizontalAdvance(QStringLiteral("0000-00")) + 40);
    addFilter(label, dtpDate);
    return dtpDate;
}

QComboBox *TfrmStatFrame::addDeptBox(const QString &label)
{
    cbbUseDept = new QComboBox(filterPanel());
    cbbUseDept->setObjectName(QStringLiteral("cbbUseDept"));
    cbbUseDept->setEditable(true);
    cbbUseDept->setInsertPolicy(QComboBox::NoInsert);
    cbbUseDept->setMinimumWidth(140);
    addFilter(label, cbbUseDept);
    return cbbUseDept;
}

QLineEdit *TfrmStatFrame::addTextBox(const char *name, const QString &label)
{
    auto *e = new QLineEdit(filterPanel());
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(120);
    addFilter(label, e);
    // Only a box named "edtCode" is picked up by displayFilter() as the code filter.
    if (qstrcmp(name, "edtCode") == 0)
        edtCode = e;
    return e;
}

QLineEdit *TfrmStatFrame::addCategoryBox(const QString &label)
{
    edttype = new QLineEdit(filterPanel());
    edttype->setObjectName(QStringLiteral("edttype"));
    edttype->setMinimumWidth(180);
    btnType = new QToolButton(filterPanel());
    btnType->setObjectName(QStringLiteral("btnType"));
    btnType->setText(QStringLiteral("…"));
    btnType->setToolTip(tr("选择资产类别"));
    connect(btnType, &QToolButton::clicked, this, &TfrmStatFrame::btnTypeClick);
    addFilter(label, edttype, btnType);
    return edttype;
}

void TfrmStatFrame::finishSetup()
{
    // The order matters: the grid layout is loaded after the derived constructor has set its
    // columns, and the query-dependent buttons stay disabled until tbQueryClick() enables them.
    new EnterKeyNavigator(this);
    loadGridLayout();
    EnableQueryButtons(this, false);
    fillDeptBox();
    setPanelText(3, PublisherName() + QStringLiteral("  "));
}

void TfrmStatFrame::fillDeptBox()
{
    fillDeptBoxByScope(cbbUseDept);
}

AssetFilter TfrmStatFrame::displayFilter() const
{
    AssetFilter filter;
    filter.scrapped = AssetFilter::Scrapped::Include; // the work tables hold assets in service only
    filter.orderBy = {QStringLiteral("F_Code")};
    // Each box is optional, and a null pointer adds no condition. The department text is checked
    // for blankness after trimming but is passed on as typed.
    if (cbbUseDept) {
        const QString text = cbbUseDept->currentText();
        if (!text.trimmed().isEmpty())
            filter.criteria << AssetCriterion{QStringLiteral("F_useDept"), AssetCriterion::StartsWith, text};
    }
    if (edttype)
        filter.setCategoryText(edttype->text(), AssetCriterion::Contains);
    if (edtCode) {
        const QString text = edtCode->text().trimmed();
        if (!text.isEmpty())
            filter.criteria << AssetCriterion{QStringLiteral("F_code"), AssetCriterion::Contains, text};
    }
    return filter;
}

bool TfrmStatFrame::openDisplay(const QString &workTable)
{
    TdmData *dm = TdmData::instance();
    if (!dm)
        return false;
    // A work table lives in this connection alone: its rows are read here.
    DBGridEh1->model()->setTotalsInBackground(workTable.isEmpty());
    return dm->OpenQuery(AssetStore::listStatement(displayFilter(), workTable), DBGridEh1);
}

// ---------------------------------------------------------------- toolbar

void TfrmStatFrame::tbQueryClick()
{
    // The buttons are enabled before the query runs, so they stay enabled even when runQuery()
    // fails.
    EnableQueryButtons(this, true);
    runQuery();
    // Columns are widened only when there are rows to measure.
    if (DBGridEh1->isOpen() && DBGridEh1->rowCount() > 0)
        DBGridEh1->widenColumnsToContents();
    showRowCount(2, tr("记录数/"));
}

void TfrmStatFrame::tbPrintClick()
{
    // Without an open grid holding rows, the click does nothing and shows no message.
    if (!DBGridEh1->isOpen() || DBGridEh1->rowCount() <= 0)
        return;
    runTemplateReport(ReportRequest::Preview);
}

void TfrmStatFrame::tbSetClick()
{
    // When the right is refused, require() returns false and no designer opens.
    if (!CommandRights::require(302))
        return;
    runTemplateReport(ReportRequest::Design);
}

void TfrmStatFrame::tbExpertClick()
{
    if (!CommandRights::require(301))
        return;
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, exportSheetName(), true);
}

void TfrmStatFrame::requestReport(const ReportRequest &request)
{
    const ReportHandler &handler = reportHandlerSlot();
    // Without an installed handler, the user gets an information message and the request is
    // dropped.
    if (!handler) {
        ShowMess(tr("报表模板的预览与设计功能尚未提供。"), MsgInformation);
        return;
    }
    handler(request);
}

void TfrmStatFrame::runTemplateReport(ReportRequest::Mode mode)
{
    ReportRequest request;
    request.mode = mode;
    // The template name and texts come from the derived window's overrides; the base ones return
    // empty values.
    request.templateName = reportTemplate();
    request.texts = reportTexts();
    request.data = DBGridEh1;
    request.window = this;
    requestReport(request);
}

void TfrmStatFrame::btnTypeClick()
{
    if (!edttype)
        return;
    const QString current = edttype->text();
    const CategoryPicker &picker = categoryPickerSlot();
    // An installed picker takes precedence over the category tree. Whatever it returns replaces
    // the box text unconditionally.
    const QString picked =
        picker ? picker(this, current) : TFrmTreeCodeMan::PickCategory(this, current);
    edttype->setText(picked);
}


QToolButton *TfrmStatFrame::toolButton(QAction *action) const
{
    // Returns null when the action has no widget on the toolbar, and callers check for that.
    return qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action));
}



} // namespace toreval
