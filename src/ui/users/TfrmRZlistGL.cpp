#include "TfrmRZlistGL.h"

#include "EnterKeyNavigator.h"
#include "core/Product.h"
#include "db/Dialect.h"
#include "ui/common/ListToolBar.h"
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
const QDate kOpenFrom(1900, 8, 14);
const QDate kOpenTo(3000, 8, 14);
} // namespace

TfrmRZlistGL::TfrmRZlistGL(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRZlistGL"));
    setWindowTitle(tr("工作日志管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_toolBar = new ListToolBar(this, tr("清除"));
    tbQuery = m_toolBar->tbQuery;
    tbDel = m_toolBar->tbDel;
    tbFirst = m_toolBar->tbFirst;
    tbPrior = m_toolBar->tbPrior;
    tbNext = m_toolBar->tbNext;
    tbLast = m_toolBar->tbLast;
    tbPrint = m_toolBar->tbPrint;
    tbSet = m_toolBar->tbSet;
    tbExpert = m_toolBar->tbExpert;
    tbExit = m_toolBar->tbExit;
    tbSet->setEnabled(false);
    tbDel->setEnabled(false);
    tbExpert->setEnabled(false);
    root->addWidget(m_toolBar);

    // Filter panel.
    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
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
        d->setEnabled(false);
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
    root->addWidget(filter);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({GridColumn(QStringLiteral("F_EmpName"), tr("操作员"), 100),
                           GridColumn(QStringLiteral("F_OperType"), tr("操作类型"), 320),
                           GridColumn(QStringLiteral("F_OperDate"), tr("操作日期"), 90),
                           GridColumn(QStringLiteral("F_OperTime"), tr("操作时间"), 80)});
    DBGridEh1->setLayoutKey(QStringLiteral("rzlistgl"));
    DBGridEh1->setFooterVisible(true);
    // "保存当前设置" asks first.
    disconnect(DBGridEh1->saveLayoutAction(), &QAction::triggered, DBGridEh1, nullptr);
    connect(DBGridEh1->saveLayoutAction(), &QAction::triggered, this, &TfrmRZlistGL::saveLayoutAsked);
    root->addWidget(DBGridEh1, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    const int widths[4] = {150, 150, 100, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        if (i == 3) {
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            status->addPermanentWidget(m_panels[i]);
        } else {
            status->addWidget(m_panels[i]);
        }
    }
    root->addWidget(status);

    connect(tbQuery, &QAction::triggered, this, &TfrmRZlistGL::tbQueryClick);
    connect(tbDel, &QAction::triggered, this, &TfrmRZlistGL::tbDelClick);
    connect(tbFirst, &QAction::triggered, this, &TfrmRZlistGL::tbFirstClick);
    connect(tbPrior, &QAction::triggered, this, &TfrmRZlistGL::tbPriorClick);
    connect(tbNext, &QAction::triggered, this, &TfrmRZlistGL::tbNextClick);
    connect(tbLast, &QAction::triggered, this, &TfrmRZlistGL::tbLastClick);
    connect(tbPrint, &QAction::triggered, this, &TfrmRZlistGL::tbPrintClick);
    connect(tbExpert, &QAction::triggered, this, &TfrmRZlistGL::tbExpertClick);
    connect(tbExit, &QAction::triggered, this, &QDialog::reject);
    new EnterKeyNavigator(this);

    // Opening: the dates, the lists, the publisher and the grid layout.
    const QDate today = QDate::currentDate();
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    chkFromDate->setChecked(false);
    chkToDate->setChecked(false);
    m_panels[3]->setText(PublisherName() + QStringLiteral("  "));
    if (TdmData *dm = TdmData::instance()) {
        fillCombo(cbbOperType, "TfrmRZlistGL", [](Database &db) { return LogStore(db).operationTexts(); });
        fillCombo(cbbEmpName, "TfrmRZlistGL", [](Database &db) { return LogStore(db).operatorNames(); });
        cbbOperType->setEditText(QString());
        cbbEmpName->setEditText(QString());
        dm->LoadGridLayout(DBGridEh1, QStringLiteral("rzlistgl"));
    }
    resize(960, 600);
}

void TfrmRZlistGL::Execute(QWidget *parent)
{
    {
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
    const QDate from = chkFromDate->isChecked() ? dtpFromDate->date() : kOpenFrom;
    const QDate to = chkToDate->isChecked() ? dtpToDate->date() : kOpenTo;
    const LogStore::Statement list =
        LogStore::listStatement({from, to, cbbEmpName->currentText(), cbbOperType->currentText()});
    try {
        m_maxIdAtQuery = LogStore(*dm->database()).lastId();
    } catch (const DbError &e) {
        TdmData::reportFailure(QStringLiteral("TfrmRZlistGL"), tr("打开操作失败，请检查数据连接... "), e.text());
        return;
    }
    dm->OpenQuery(list.sql, list.values, DBGridEh1);
    m_panels[2]->setText(tr("记录数/") + QString::number(DBGridEh1->isOpen() ? DBGridEh1->rowCount() : 0));
    tbDel->setEnabled(true);
    tbPrint->setEnabled(true);
    tbExpert->setEnabled(true);
}

void TfrmRZlistGL::tbDelClick()
{
    if (!DBGridEh1->isOpen())
        return;
    if (ShowMess(tr("真的要清除当前所有工作日志记录吗？"), MsgQuestion) != AnswerYes)
        return;
    TdmData *dm = TdmData::instance();
    // The rows the last query listed; a row written since then is not one of them.
    QList<int> ids;
    QString error;
    const int maxId = m_maxIdAtQuery;
    const bool read = DBGridEh1->forEachRow(
        [&ids, maxId](const QSqlRecord &rec) {
            const int id = rec.value(QStringLiteral("F_ID")).toInt();
            if (id > 0 && id <= maxId)
                ids << id;
            return true;
        },
        &error);
    try {
        Database *db = dm ? dm->database() : nullptr;
        if (!read || !db || !db->isOpen())
            throw DbError(error.isEmpty() ? QStringLiteral("数据库未连接") : error, QString());
        LogStore(*db).remove(ids);
    } catch (const DbError &e) {
        TdmData::reportFailure(QStringLiteral("TfrmRZlistGL"), tr("删除操作失败，请检查数据连接... "), e.text());
        return;
    }
    if (!ids.isEmpty())
        logOperation(tr("清除工作日志：%1 条").arg(ids.size()));
    // The list shows what is left of the query.
    QString refreshError;
    DBGridEh1->refresh(&refreshError);
    m_panels[2]->setText(tr("记录数/") + QString::number(DBGridEh1->rowCount()));
}

void TfrmRZlistGL::tbFirstClick()
{
    m_toolBar->first(DBGridEh1);
}

void TfrmRZlistGL::tbLastClick()
{
    m_toolBar->last(DBGridEh1);
}

void TfrmRZlistGL::tbPriorClick()
{
    m_toolBar->prior(DBGridEh1);
}

void TfrmRZlistGL::tbNextClick()
{
    m_toolBar->next(DBGridEh1);
}

void TfrmRZlistGL::tbPrintClick()
{
    if (!DBGridEh1->isOpen() || DBGridEh1->rowCount() <= 0)
        return;
    if (TdmData *dm = TdmData::instance())
        dm->PrintGrid(DBGridEh1, tr("工作日志列表"), 1, QStringLiteral("date"), QString());
}

void TfrmRZlistGL::tbExpertClick()
{
    if (!DBGridEh1->isOpen())
        return;
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, tr("工作日志列表"), true);
}

void TfrmRZlistGL::saveLayoutAsked()
{
    if (ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) != AnswerYes)
        return;
    if (TdmData *dm = TdmData::instance())
        dm->SaveGridLayout(DBGridEh1, QStringLiteral("rzlistgl"));
}

} // namespace toreval
