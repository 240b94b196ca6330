/*
 * Lists the work log with optional date, operator and operation-type filters, and lets the user
 * clear, print or export the listed rows. The constructor builds the filter panel on the
 * ListWindow base, fills the two combo boxes from LogStore and loads the saved grid layout.
 * tbQueryClick runs the filtered list and records the highest log id at that moment in
 * m_maxIdAtQuery. tbDelClick then deletes only listed rows whose id does not exceed that value.
 * Clear and export stay disabled until the first query.
 */
#include "TfrmRZlistGL.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "ui/common/EnterKeyNavigator.h"
#include "core/Product.h"
#include "db/Dialect.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/ListWindow.h"
#include "ui/common/DataGrid.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "db/LogStore.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/TdmData.h"
#include "ui/common/DateTyping.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace toreval {

namespace {
// These are used as the lower and upper dates when the matching check box is off.
const QDate kOpenFrom(1900, 8, 14);
const QDate kOpenTo(3000, 8, 14);
} // namespace

TfrmRZlistGL::TfrmRZlistGL(QWidget *parent)
    : ListWindow(Setup{QStringLiteral("frmRZlistGL"), tr("工作日志管理"), QStringLiteral("rzlistgl"), tr("清除")}, parent)
{
    // tbSet is never enabled in this window; tbQueryClick enables tbDel and tbExpert once a list
    // is open.
    m_toolBar->tbSet->setEnabled(false);
    m_toolBar->tbDel->setEnabled(false);
    m_toolBar->tbExpert->setEnabled(false);

    // Filter panel.
    QWidget *filter = filterPanel();
    auto *fl = new QHBoxLayout(filter);
    fl->setContentsMargins(8, 6, 8, 6);
    fl->addWidget(new QLabel(tr("操作日期："), filter));
    chkFromDate = new QCheckBox(tr("自"), filter);
    chkFromDate->setObjectName(QStringLiteral("chkFromDate"));
    dtpFromDate = new QDateEdit(filter);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    chkToDate = new QCheckBox(tr("至"), filter);
    chkToDate->setObjectName(QStringLiteral("chkToDate"));
    dtpToDate = new QDateEdit(filter);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    for (QDateEdit *d : {dtpFromDate, dtpToDate}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        EnableDateTyping(d);
        // Each date box starts disabled and follows its check box through the toggled connections
        // below.
        d->setEnabled(false);
        // The width leaves room for a full date in the current font plus 40 px for the calendar
        // button.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 40);
    }
    connect(chkFromDate, &QCheckBox::toggled, dtpFromDate, &QWidget::setEnabled);
    connect(chkToDate, &QCheckBox::toggled, dtpToDate, &QWidget::setEnabled);
    fl->addWidget(chkFromDate);
    fl->addWidget(dtpFromDate);
    fl->addWidget(chkToDate);
    fl->addWidget(dtpToDate);
    fl->addSpacing(16);
    fl->addWidget(new QLabel(tr("操作类型："), filter));
    cbbOperType = new QComboBox(filter);
    cbbOperType->setObjectName(QStringLiteral("cbbOperType"));
    cbbOperType->setEditable(true);
    cbbOperType->setInsertPolicy(QComboBox::NoInsert);
    cbbOperType->setMinimumWidth(200);
    fl->addWidget(cbbOperType);
    fl->addSpacing(16);
    fl->addWidget(new QLabel(tr("操 作 员："), filter));
    cbbEmpName = new QComboBox(filter);
    cbbEmpName->setObjectName(QStringLiteral("cbbEmpName"));
    cbbEmpName->setEditable(true);
    cbbEmpName->setInsertPolicy(QComboBox::NoInsert);
    cbbEmpName->setMinimumWidth(120);
    fl->addWidget(cbbEmpName);
    fl->addStretch(1);
    DBGridEh1->setColumns({GridColumn(QStringLiteral("F_EmpName"), tr("操作员"), 100),
                           GridColumn(QStringLiteral("F_OperType"), tr("操作类型"), 320),
                           GridColumn(QStringLiteral("F_OperDate"), tr("操作日期"), 90),
                           GridColumn(QStringLiteral("F_OperTime"), tr("操作时间"), 80)});

    connect(m_toolBar->tbQuery, &QAction::triggered, this, &TfrmRZlistGL::tbQueryClick);
    connect(m_toolBar->tbDel, &QAction::triggered, this, &TfrmRZlistGL::tbDelClick);
    connect(m_toolBar->tbPrint, &QAction::triggered, this, &TfrmRZlistGL::tbPrintClick);
    connect(m_toolBar->tbExpert, &QAction::triggered, this, &TfrmRZlistGL::tbExpertClick);
    new EnterKeyNavigator(this);

    // Opening: the dates, the lists, the publisher and the grid layout.
    const QDate today = QDate::currentDate();
    // The defaults span the first of this month to today, but both boxes stay unchecked, so the
    // first query has no date limit.
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    chkFromDate->setChecked(false);
    chkToDate->setChecked(false);
    m_panels[3]->setText(PublisherName() + QStringLiteral("  "));
    if (TdmData *dm = TdmData::instance()) {
        // Both lists come from what the log already holds. Their edit text is then cleared, so no
        // operator or type is preselected.
        fillCombo(cbbOperType, "TfrmRZlistGL", [](Database &db) { return LogStore(db).operationTexts(); });
        fillCombo(cbbEmpName, "TfrmRZlistGL", [](Database &db) { return LogStore(db).operatorNames(); });
        cbbOperType->setEditText(QString());
        cbbEmpName->setEditText(QString());
        // The layout key matches the one given to ListWindow in Setup.
        dm->LoadGridLayout(DBGridEh1, QStringLiteral("rzlistgl"));
    }
    resize(960, 600);
}

void TfrmRZlistGL::Execute(QWidget *parent)
{
    {
        // The inner block destroys the dialog before the log entry below is written.
        TfrmRZlistGL dlg(parent);
        DispFormPos(&dlg, 0);
        dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
        dlg.exec();
    }
    if (TdmData *dm = TdmData::instance())
        dm->WriteLog(tr("操作员日志管理！"));
}

void TfrmRZlistGL::tbQueryClick()
{
    TdmData *dm = TdmData::instance();
    if (!dm || !dm->database())
        return;
    // Example: with only 至 ticked, the range runs from kOpenFrom to the chosen date.
    const QDate from = chkFromDate->isChecked() ? dtpFromDate->date() : kOpenFrom;
    const QDate to = chkToDate->isChecked() ? dtpToDate->date() : kOpenTo;
    const RowSource list =
        LogStore::listStatement({from, to, cbbEmpName->currentText(), cbbOperType->currentText()});
    try {
        // A failure here returns before the list is opened, leaving the grid and the toolbar as
        // they were.
        m_maxIdAtQuery = LogStore(*dm->database()).lastId();
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        return;
    }
    dm->OpenQuery(list, DBGridEh1);
    // Panel 2 shows the row count after each query.
    showRowCount(2, tr("记录数/"));
    m_toolBar->tbDel->setEnabled(true);
    m_toolBar->tbPrint->setEnabled(true);
    m_toolBar->tbExpert->setEnabled(true);
}

void TfrmRZlistGL::tbDelClick()
{
    // Nothing is cleared before a query has opened the grid.
    if (!DBGridEh1->isOpen())
        return;
    if (AskBeforeDeleting(tr("真的要清除当前所有工作日志记录吗？")) != AnswerYes)
        return;
    TdmData *dm = TdmData::instance();
    // The rows the last query listed; a row written since then is not one of them.
    QList<int> ids;
    QString error;
    const int maxId = m_maxIdAtQuery;
    const bool read = DBGridEh1->forEachRow(
        [&ids, maxId](const QSqlRecord &rec) {
            const int id = rec.value(QStringLiteral("F_ID")).toInt();
            // Example: m_maxIdAtQuery 120 and grid ids 5, 118 and 121 give ids 5 and 118. Ids of 0
            // or below are skipped too.
            if (id > 0 && id <= maxId)
                ids << id;
            // Returning true keeps the walk going over every row.
            return true;
        },
        &error);
    try {
        Database *db = dm ? dm->database() : nullptr;
        // A failed row walk is reported with its own error text; without one, the message says the
        // database is not connected.
        if (!read || !db || !db->isOpen())
            throw DbError(error.isEmpty() ? QStringLiteral("数据库未连接") : error, QString());
        // An empty id list still reaches remove, but nothing is logged for it below.
        LogStore(*db).remove(ids);
    } catch (const DbError &e) {
        showDbError(tr("删除操作失败，请检查数据连接... "), e);
        return;
    }
    if (!ids.isEmpty())
        logOperation(tr("清除工作日志：%1 条").arg(ids.size()));
    // The list shows what is left of the query.
    QString refreshError;
    // A refresh failure shows its text, but the row count is still updated.
    if (!DBGridEh1->refresh(&refreshError))
        showDbError(tr("打开操作失败，请检查数据连接... "), refreshError);
    showRowCount(2, tr("记录数/"));
}





void TfrmRZlistGL::tbPrintClick()
{
    // Printing needs an open list with at least one row.
    if (!DBGridEh1->isOpen() || DBGridEh1->rowCount() <= 0)
        return;
    if (TdmData *dm = TdmData::instance())
        dm->PrintGrid(DBGridEh1, tr("工作日志列表"), 1, QStringLiteral("date"), QString());
}

void TfrmRZlistGL::tbExpertClick()
{
    // Export needs an open list and the command right that CommandRights::require checks for 301;
    // otherwise it returns without exporting.
    if (!DBGridEh1->isOpen() || !CommandRights::require(301))
        return;
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, tr("工作日志列表"), true);
}


} // namespace toreval
