/*
 * Shows a modal list of scrapped assets and lets the user print, design, export or delete from it.
 * The filter panel holds category, department, code, name and a checkable decrease-date range, and
 * tbQueryClick turns these into an AssetFilter whose statement is opened into the grid DBGridEh1.
 * Printing and report design pass that grid to AssetReportHook, export sends it to TdmData, and
 * deletion removes the grid's current row and then refreshes the grid. A query must run first:
 * until then the query-dependent buttons and the delete button stay disabled, and the delete
 * button is shown only to the operator named admin.
 */
#include "TfrmAssetDelTj.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "CheckedDateEdit.h"
#include "core/Product.h"
#include "core/AssetFilter.h"
#include "db/AssetStore.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/ListWindow.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DeptBox.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/records/AssetReportHook.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/records/AssetCommands.h"
#include "core/Clock.h"
#include "ui/common/EnterKeyNavigator.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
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

// Builds the grid's columns from the field and caption pairs, in table order. The F_type column is
// widened and carries the footer caption, and the original value, service years and net value
// columns get sum footers.
QList<GridColumn> defaultColumns()
{
    // Each entry is a database field name followed by its column caption, and the grid shows the
    // columns in this order.
    const char *const fields[][2] = {
        {"F_type", "类    型"},      {"F_code", "编    码"},       {"F_name", "名    称"},
        {"F_spec", "规    格"},      {"F_factory", "制造厂家"},    {"F_GBcode", "国标编码"},
        {"F_memo1", "详细配置"},     {"F_buildDate", "出厂日期"},  {"F_useDept", "使用部门"},
        {"F_useState", "使用情况"},  {"F_begDate", "启用日期"},    {"F_OriginValue", "原值"},
        {"F_UseYears", "使用年限"},  {"F_EndValue", "净值"},       {"F_Method", "折旧方法"},
        {"F_Rate", "净残值率(%)"},   {"F_delDate", "减少日期"},    {"F_delType", "减少类型"},
        {"F_delReason", "理    由"},
    };
    QList<GridColumn> cols;
    for (const auto &f : fields) {
        // The captions are UTF-8 literals, so they are converted with fromUtf8. Every column
        // starts at width 90 unless a case below changes it.
        GridColumn c(QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), 90);
        if (c.fieldName == QLatin1String("F_type")) {
            c.footerType = GridColumn::FooterText;
            c.footerValue = QStringLiteral("合  计");
            c.width = 140;
        } else if (c.fieldName == QLatin1String("F_OriginValue") || c.fieldName == QLatin1String("F_UseYears") ||
                   c.fieldName == QLatin1String("F_EndValue")) {
            // Only these three numeric columns are totalled. The other columns have no footer
            // except F_type, which shows the caption.
            c.footerType = GridColumn::FooterSum;
        }
        cols << c;
    }
    return cols;
}

} // namespace

// ListWindow builds the filter panel, the grid DBGridEh1 and the toolbar m_toolBar, which the rest
// of the constructor fills and wires.
TfrmAssetDelTj::TfrmAssetDelTj(QWidget *parent)
    : ListWindow(Setup{QStringLiteral("frmAssetDelTj"), tr("固定资产清理统计"), QStringLiteral("assetdeltj"), tr("删除"),
                       {150, 150, 120, 50}},
                 parent)
{
    // Filter panel.
    QWidget *filter = filterPanel();
    auto *fg = new QGridLayout(filter);
    fg->setContentsMargins(8, 6, 8, 6);
    fg->setHorizontalSpacing(6);
    // Right-aligns each caption so it sits against the field to its right in the grid layout.
    auto label = [filter](const QString &text) {
        auto *l = new QLabel(text, filter);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    edttype = new QLineEdit(filter);
    edttype->setObjectName(QStringLiteral("edttype"));
    SpeedButton3 = new QToolButton(filter);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("..."));
    SpeedButton3->setToolTip(tr("选择资产类别"));
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    // Puts the category edit and its picker button in one cell. The edit takes the spare width.
    auto *typeBox = new QHBoxLayout;
    typeBox->setSpacing(2);
    typeBox->addWidget(edttype, 1);
    typeBox->addWidget(SpeedButton3);
    cbbUseDept = new QComboBox(filter);
    cbbUseDept->setObjectName(QStringLiteral("cbbUseDept"));
    // The department box is editable without inserting typed text, so a typed prefix becomes a
    // StartsWith criterion at query time and the list does not grow.
    cbbUseDept->setEditable(true);
    cbbUseDept->setInsertPolicy(QComboBox::NoInsert);
    edtcode = new QLineEdit(filter);
    edtcode->setObjectName(QStringLiteral("edtcode"));
    edtName = new QLineEdit(filter);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setProperty("imeChinese", true);
    dtpFromDate = new CheckedDateEdit(filter);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new CheckedDateEdit(filter);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(4);
    dates->addWidget(new QLabel(tr("自"), filter));
    dates->addWidget(dtpFromDate, 1);
    dates->addWidget(new QLabel(tr("至"), filter));
    dates->addWidget(dtpToDate, 1);
    fg->addWidget(label(tr("资产类别：")), 0, 0);
    fg->addLayout(typeBox, 0, 1);
    fg->addWidget(label(tr("使用部门：")), 0, 2);
    fg->addWidget(cbbUseDept, 0, 3);
    fg->addWidget(label(tr("资产编码：")), 0, 4);
    fg->addWidget(edtcode, 0, 5);
    fg->addWidget(label(tr("资产名称：")), 1, 0);
    fg->addWidget(edtName, 1, 1);
    fg->addWidget(label(tr("减少日期：")), 1, 2);
    // The date pair spans grid columns 3 to 5 of the second row, so it lines up under the
    // department and code fields.
    fg->addLayout(dates, 1, 3, 1, 3);
    for (int c : {1, 3, 5})
        fg->setColumnStretch(c, 1);
    fg->setColumnStretch(6, 1);
    DBGridEh1->setColumns(defaultColumns());

    connect(m_toolBar->tbQuery, &QAction::triggered, this, &TfrmAssetDelTj::tbQueryClick);
    connect(m_toolBar->tbDel, &QAction::triggered, this, &TfrmAssetDelTj::tbDelClick);
    connect(m_toolBar->tbPrint, &QAction::triggered, this, &TfrmAssetDelTj::tbPrintClick);
    connect(m_toolBar->tbSet, &QAction::triggered, this, &TfrmAssetDelTj::tbSetClick);
    connect(m_toolBar->tbExpert, &QAction::triggered, this, &TfrmAssetDelTj::tbExpertClick);
    // Replaces the category text with what PickCategory returns. The current text is handed to the
    // picker as its starting point.
    connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        edttype->setText(TFrmTreeCodeMan::PickCategory(this, edttype->text()));
    });
    // The navigator is parented to the window, so it lives and dies with it.
    new EnterKeyNavigator(this);

    // Opening.
    const QDate today = Clock::today();
    // The default range runs from the first of the current month to today. For example, on the
    // 17th of a month it covers the 1st to the 17th.
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    // Both bounds start unchecked, so the first query ignores the decrease date until the user
    // ticks a bound.
    dtpFromDate->setChecked(false);
    dtpToDate->setChecked(false);
    setPanelText(3, PublisherName() + QStringLiteral("  "));
    loadGridLayout();
    // Print, export and the other query-dependent buttons stay disabled until tbQueryClick enables
    // them.
    EnableQueryButtons(this, false);
    m_toolBar->tbDel->setEnabled(false);
    // The delete button is shown only when the trimmed operator name equals admin, ignoring case.
    // tbDelClick checks the name again.
    m_toolBar->tbDel->setVisible(LoginState::instance().CurrentOperator.trimmed().compare(QLatin1String("admin"),
                                                                                 Qt::CaseInsensitive) == 0);
    fillDeptBoxByScope(cbbUseDept);
    ApplyImeName(this);
    resize(1000, 620);
}

void TfrmAssetDelTj::Execute(QWidget *parent)
{
    TfrmAssetDelTj frm(parent);
    DispFormPos(&frm, 0);
    frm.exec();
}


// Builds the filter from the panel and opens the result into the grid. When no database is
// available it returns before any button is enabled.
void TfrmAssetDelTj::tbQueryClick()
{
    TdmData *dm = TdmData::instance();
    if (!dm || !dm->database())
        return;
    EnableQueryButtons(this, true);
    m_toolBar->tbDel->setEnabled(true);

    AssetFilter filter;
    // Only scrapped assets are listed, sorted by code.
    filter.scrapped = AssetFilter::Scrapped::Only;
    filter.orderBy = {QStringLiteral("F_Code")};
    // Each ticked bound adds one criterion on F_delDate, written as yyyy-MM-dd text. An unticked
    // bound adds none, so that side stays open.
    if (dtpFromDate->isChecked())
        filter.criteria << AssetCriterion{QStringLiteral("F_delDate"), AssetCriterion::AtLeast,
                                          dtpFromDate->date().toString(QStringLiteral("yyyy-MM-dd"))};
    if (dtpToDate->isChecked())
        filter.criteria << AssetCriterion{QStringLiteral("F_delDate"), AssetCriterion::AtMost,
                                          dtpToDate->date().toString(QStringLiteral("yyyy-MM-dd"))};
    {
        const LoginState &ls = LoginState::instance();
        // The login's department scope limits which rows the statement can return, whatever the
        // department box says.
        filter.scope = DeptScope(ls.DeptScope, ls.OperatorDept, ls.PermittedDepts);
    }
    // Typed texts are values; quotes, '%' and '_' in them match themselves.
    const QString code = edtcode->text().trimmed();
    if (!code.isEmpty())
        filter.criteria << AssetCriterion{QStringLiteral("F_code"), AssetCriterion::Contains, code};
    const QString name = edtName->text().trimmed();
    if (!name.isEmpty())
        filter.criteria << AssetCriterion{QStringLiteral("F_name"), AssetCriterion::Contains, name};
    const QString dept = cbbUseDept->currentText().trimmed();
    if (!dept.isEmpty())
        filter.criteria << AssetCriterion{QStringLiteral("F_useDept"), AssetCriterion::StartsWith, dept};
    // The category text is matched as a prefix, the same way as the department.
    filter.setCategoryText(edttype->text(), AssetCriterion::StartsWith);
    dm->OpenQuery(AssetStore::listStatement(filter), DBGridEh1);
    // The record count goes to status panel 2, after the query has filled the grid.
    showRowCount(2, tr("记录数/"));
}

void TfrmAssetDelTj::tbDelClick()
{
    // Does nothing for a hidden button, an empty list or a grid without a current row.
    if (!m_toolBar->tbDel->isVisible() || listEmpty() || DBGridEh1->currentRow() < 0)
        return;
    // The operator check is repeated because the slot is public and can be invoked without the
    // button.
    if (LoginState::instance().CurrentOperator.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) != 0)
        return;
    // The right to delete assets and the operator's scope hold here too.
    if (!CommandRights::require(203))
        return;
    const QString name = DBGridEh1->currentValue(QStringLiteral("F_name")).toString();
    const QString code = DBGridEh1->currentValue(QStringLiteral("F_code")).toString();
    // The row is identified by F_ID. The name and code serve the confirmation text and are passed
    // on to deleteAsset.
    const int id = DBGridEh1->currentValue(QStringLiteral("F_ID")).toInt();
    // When deleteAsset reports No, the grid and the count are left as they were.
    if (AssetCommands::deleteAsset(id, tr("真的要删除当前历史资产“%1“的记录吗？").arg(name), code, name)
        == AssetCommands::Deleted::No)
        return;
    // The row leaves the list; the rest stays as listed.
    QString error;
    // A failed refresh shows the database error, and the record count is still updated afterwards.
    if (!DBGridEh1->refresh(&error))
        showDbError(tr("打开操作失败，请检查数据连接... "), error);
    showRowCount(2, tr("记录数/"));
}





// Prints the grid with the frAssetDeltj.xml template. The memoDate text is built from both dates
// together with their checked states, so the printed period follows the bounds actually used.
void TfrmAssetDelTj::tbPrintClick()
{
    if (listEmpty())
        return;
    AssetReportRequest request;
    request.templateName = QStringLiteral("frAssetDeltj.xml");
    request.data = DBGridEh1;
    request.texts << qMakePair(QStringLiteral("memoDate"),
                         TdmData::MakePeriodText(dtpFromDate->date(), dtpFromDate->isChecked(), dtpToDate->date(),
                                                 dtpToDate->isChecked()));
    AssetReportHook::run(this, request);
}

// Opens the same template in design mode, fed by the same grid, once CommandRights grants right
// 302.
void TfrmAssetDelTj::tbSetClick()
{
    if (!CommandRights::require(302))
        return;
    AssetReportRequest request;
    request.templateName = QStringLiteral("frAssetDeltj.xml");
    request.design = true;
    request.data = DBGridEh1;
    AssetReportHook::run(this, request);
}

// Exports only an open grid, and only when right 301 is granted. The window title is passed as the
// export's title.
void TfrmAssetDelTj::tbExpertClick()
{
    if (!DBGridEh1->isOpen() || !CommandRights::require(301))
        return;
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, windowTitle(), true);
}


} // namespace toreval
