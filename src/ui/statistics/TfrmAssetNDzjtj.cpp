/*
 * Shows a chosen year's depreciation per asset. runQuery recomputes that year over the operator's
 * whole department scope, keeps the year for the report heading and opens the display table. The
 * year, department, code and category boxes set up in the constructor are not passed to the
 * computation. The print button drops down a menu whose enabled state follows the print action.
 */
#include "TfrmAssetNDzjtj.h"
#include "ui/common/DbErrorMessage.h"

#include "db/DepreciationRun.h"
#include "ui/common/DataGrid.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QMenu>
#include <QToolButton>

namespace toreval {

namespace {

// Builds one column from its field, title and width, then sets alignment, display format and
// footer type. This file's layout uses it instead of the shorter column calls of the other forms.
GridColumn column(const QString &field, const QString &title, int width, int align, const QString &format,
                  int footer)
{
    GridColumn c(field, title, width);
    c.alignment = align;
    c.displayFormat = format;
    c.footerType = footer;
    return c;
}

} // namespace

QList<GridColumn> TfrmAssetNDzjtj::defaultColumns()
{
    // The format has two sections, one for positive and one for negative amounts, and every money
    // column shares it.
    const QString money = QStringLiteral("￥,0.00;-￥,0.00");
    GridColumn type = column(QStringLiteral("F_type"), tr("类别"), 160, GridColumn::AlignLeft, QString(),
                             GridColumn::FooterText);
    // The type column's footer shows a fixed caption rather than a computed value.
    type.footerValue = tr("合  计");
    QList<GridColumn> columns{
        type,
        column(QStringLiteral("F_code"), tr("资产编号"), 90, GridColumn::AlignLeft, QString(), GridColumn::FooterNone),
        column(QStringLiteral("F_name"), tr("资产名称"), 160, GridColumn::AlignLeft, QString(), GridColumn::FooterNone),
        column(QStringLiteral("F_begDate"), tr("入帐日期"), 90, GridColumn::AlignCenter, QString(),
               GridColumn::FooterNone),
        column(QStringLiteral("F_OriginValue"), tr("资产原值"), 110, GridColumn::AlignRight, money,
               GridColumn::FooterSum),
        column(QStringLiteral("F_endValue"), tr("残值"), 100, GridColumn::AlignRight, money, GridColumn::FooterSum),
        column(QStringLiteral("F_useYears"), tr("使用年限"), 70, GridColumn::AlignRight, QString(),
               GridColumn::FooterSum)};
    const QStringList months = {tr("一月"), tr("二月"), tr("三月"), tr("四月"),   tr("五月"),   tr("六月"),
                                tr("七月"), tr("八月"), tr("九月"), tr("十月"), tr("十一月"), tr("十二月")};
    // Index i gives the column for month i + 1: i = 0 gives F_1 titled 资产折旧, a '|' and 一月, and i =
    // 11 gives F_12 with 十二月. Seven fixed columns, these twelve and the two closing ones make 21
    // columns.
    for (int i = 0; i < 12; ++i)
        columns << column(QStringLiteral("F_%1").arg(i + 1), tr("资产折旧") + QLatin1Char('|') + months.at(i), 90,
                          GridColumn::AlignRight, money, GridColumn::FooterSum);
    columns << column(QStringLiteral("F_NDzj"), tr("年度折旧"), 110, GridColumn::AlignRight, money,
                      GridColumn::FooterSum)
            << column(QStringLiteral("F_method"), tr("折旧方法"), 110, GridColumn::AlignLeft, QString(),
                      GridColumn::FooterNone);
    return columns;
}

TfrmAssetNDzjtj::TfrmAssetNDzjtj(QWidget *parent)
    : TfrmStatFrame(tr("固定资产年度折旧统计"), QStringLiteral("assetNDzjtj"), parent)
{
    setObjectName(QStringLiteral("frmAssetNDzjtj"));
    addDatePicker(tr("年    份："), QStringLiteral("yyyy"));
    addDeptBox(tr("使用部门："));
    addTextBox("edtCode", tr("资产编号："));
    addCategoryBox(tr("资产类别："));
    DBGridEh1->setColumns(defaultColumns());

    // "打印" drops down its two formats; the button itself runs the first.
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("pmPrint"));
    QAction *format1 = m_printMenu->addAction(tr("打印格式一"));
    format1->setObjectName(QStringLiteral("miPrint1"));
    QAction *format2 = m_printMenu->addAction(tr("打印格式二"));
    format2->setObjectName(QStringLiteral("miPrint2"));
    connect(format1, &QAction::triggered, this, &TfrmAssetNDzjtj::miPrint1Click);
    connect(format2, &QAction::triggered, this, &TfrmAssetNDzjtj::miPrint2Click);
    // The drop-down is attached only when the print action has a tool button.
    if (QToolButton *button = toolButton(m_toolBar->tbPrint)) {
        button->setMenu(m_printMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Disabled with 打印 until the first query.
    connect(m_toolBar->tbPrint, &QAction::enabledChanged, m_printMenu, &QWidget::setEnabled);
    finishSetup();
    // The connection fires only on later changes, so the state after finishSetup is copied here
    // once.
    m_printMenu->setEnabled(m_toolBar->tbPrint->isEnabled());
}

void TfrmAssetNDzjtj::Execute(QWidget *parent)
{
    // The window lives on the stack for the modal run and is destroyed when exec returns.
    TfrmAssetNDzjtj w(parent);
    DispFormPos(&w, 0);
    w.exec();
}

QString TfrmAssetNDzjtj::exportSheetName() const
{
    return tr("固定资产年度折旧统计表");
}

QList<QPair<QString, QString>> TfrmAssetNDzjtj::reportTexts() const
{
    // The year of the rows printed, not a year picked since.
    return {{QStringLiteral("MemoDate"), tr("年  份：") + QString::number(m_queriedYear) + tr("年")}};
}

void TfrmAssetNDzjtj::miPrint1Click()
{
    TfrmStatFrame::tbPrintClick(); // the template report, nothing while the result is empty
}

void TfrmAssetNDzjtj::miPrint2Click()
{
    // Does nothing until a query has opened the grid.
    if (!DBGridEh1->isOpen())
        return;
    if (TdmData *dm = TdmData::instance())
        dm->PrintGrid(DBGridEh1, windowTitle(), 0, QStringLiteral("date"), QString());
}

bool TfrmAssetNDzjtj::runQuery()
{
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    // Only the picker's year is used; its month and day are ignored.
    const int year = dtpDate->date().year();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        // Every asset in the operator's scope; the filters only limit the display.
        CalcYearDepreciation(*db, year, DepreciationRunOptions::forAnnual(LoginState::instance().scopeCriteria()));
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        DBGridEh1->close();
        // Cleared on failure, so the heading no longer names the year of rows that have just been
        // closed.
        m_queriedYear = 0;
        showDbError(tr("折旧计算失败，请检查数据连接... "), e);
        return false;
    }
    QApplication::restoreOverrideCursor();
    // Set before openDisplay, so it keeps the computed year even if opening the display fails.
    m_queriedYear = year;
    return openDisplay(QStringLiteral("tempNDzjtj"));
}

} // namespace toreval
