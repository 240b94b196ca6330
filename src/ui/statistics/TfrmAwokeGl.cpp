/*
 * Builds the reminder dialog. A grid is filled by a reminder statement that covers today plus the
 * spinner's number of days, within the login's scope. A start-up flag and the day count are kept
 * in the ini section "set". Print and report-design buttons hand the grid to the shared report
 * request. The constructor reads the settings before it runs the first query, because the query
 * takes its day count from the spinner. The outcome of the query is kept in m_queryFailed, which
 * ShowAtStart reads to decide whether the window stays. Each way of ending the dialog writes the
 * settings back and copies the start-up flag into LoginState.
 */
#include "TfrmAwokeGl.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "TfrmStatFrame.h"

#include "core/Clock.h"
#include "core/IniSettings.h"
#include "db/DbError.h"
#include "db/QueryStore.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/LoginState.h"
#include "ui/common/TdmData.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Turns the fixed field, title and width table into grid columns in table order, passing each
// title through tr; F_num ("天数") is the field the row colouring below reads.
QList<GridColumn> reminderColumns()
{
    const struct
    {
        const char *field;
        const char *title;
        int width;
    } defs[] = {{"F_name", "用户名称", 90},   {"F_linkman", "联系人", 70},   {"F_phone", "联系电话", 90},
                {"F_address", "联系地址", 120}, {"F_dqcode", "机身编号", 80},  {"F_dqtype", "机型", 90},
                {"F_dqNum", "台数", 45},        {"F_buyDate", "购买日期", 80}, {"F_begDate", "初装日期", 80},
                {"F_endDate", "装毕日期", 80},  {"F_empname", "业务员", 60},   {"F_FWname", "维护工程师", 70},
                {"F_suppler", "销售网点", 80},  {"F_num", "天数", 45}};
    QList<GridColumn> out;
    for (const auto &d : defs)
        out << GridColumn(QLatin1String(d.field), QObject::tr(d.title), d.width);
    return out;
}

} // namespace

TfrmAwokeGl::TfrmAwokeGl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAwokeGl"));
    setWindowTitle(tr("业务提醒"));
    setFixedSize(760, 441);

    auto *heading = new QLabel(tr("业务提醒"), this);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    // Paints its first page at once; the count and the later pages come off the GUI thread.
    m_grid->model()->setTotalsInBackground(true);
    m_grid->setColumns(reminderColumns());
    m_grid->setLayoutKey(QStringLiteral("awokegl1"));
    // Due today (or, for a loan, overdue): red on the button face.
    const QColor face = palette().color(QPalette::Button);
    // Rows with F_num at zero or below get red text on the button colour. A null F_num is checked
    // first because toInt on it would give 0 and wrongly colour the row. Example: F_num 0 or -3 is
    // red, F_num 2 stays plain.
    m_grid->setRowColorHook([face](const QSqlRecord &row) {
        GridRowColors c;
        const QVariant n = row.value(QStringLiteral("F_num"));
        if (!n.isNull() && n.toInt() <= 0) {
            c.foreground = Qt::red;
            c.background = face;
        }
        return c;
    });

    CheckBox1 = new QCheckBox(tr("每次启动弹出提醒窗口"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    rseDate = new QSpinBox(this);
    rseDate->setObjectName(QStringLiteral("rseDate"));
    // The day count runs from 1 to 31, so a stored 0 (also the default when the key is missing) is
    // clamped by the spin box and shows as 1.
    rseDate->setRange(1, 31);
    auto *btnRefresh = new QPushButton(tr("刷新(&R)"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    auto *btnPrint = new QPushButton(tr("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    auto *btnDesign = new QPushButton(tr("报表设置"), this);
    btnDesign->setObjectName(QStringLiteral("btnDesign"));
    auto *btnClose = new QPushButton(tr("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmAwokeGl::btnRefreshClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmAwokeGl::btnPrintClick);
    connect(btnDesign, &QPushButton::clicked, this, &TfrmAwokeGl::btnDesignClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *row = new QHBoxLayout;
    row->addWidget(CheckBox1);
    row->addStretch(1);
    row->addWidget(rseDate);
    row->addWidget(new QLabel(tr("天"), this));
    row->addSpacing(12);
    row->addWidget(btnRefresh);
    row->addWidget(btnPrint);
    row->addWidget(btnDesign);
    row->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);

    // Show: the settings, the query, then the stored layout.
    IniSettings *settings = LoginState::instance().settings();
    // Settings come first because btnRefreshClick below reads rseDate for its day count.
    if (settings) {
        CheckBox1->setChecked(settings->readBool(QStringLiteral("set"), QStringLiteral("awokeflag"), false));
        rseDate->setValue(settings->readInteger(QStringLiteral("set"), QStringLiteral("awokeday"), 0));
    }
    btnRefreshClick();
    if (TdmData *dm = TdmData::instance())
        dm->LoadGridLayout(m_grid, QStringLiteral("awokegl1"));
    // Centres the fixed-size window on the primary screen's free area; without a screen it stays
    // where Qt placed it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmAwokeGl::btnRefreshClick()
{
    // Starts as failed, so a missing data module, a missing database and a thrown DbError all
    // leave it true; only an OpenQuery that returns true clears it.
    m_queryFailed = true;
    TdmData *dm = TdmData::instance();
    if (!dm || !dm->database())
        return;
    try {
        const RowSource st = QueryStore::reminderStatement(*dm->database(), Clock::today(), rseDate->value(),
                                                           LoginState::instance().scopeCriteria());
        // A failure has been shown by the data module.
        m_queryFailed = !dm->OpenQuery(st, m_grid);
    } catch (const DbError &e) {
        // The grid is closed so that no rows from an earlier read stay on show beside the error.
        m_grid->close();
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
}

void TfrmAwokeGl::btnPrintClick()
{
    // A closed or empty grid has nothing to print, so the click does nothing.
    if (!m_grid->isOpen() || m_grid->rowCount() == 0)
        return;
    TfrmStatFrame::ReportRequest request;
    request.templateName = QStringLiteral("frAwokeFx");
    request.data = m_grid;
    request.window = this;
    TfrmStatFrame::requestReport(request);
}

void TfrmAwokeGl::btnDesignClick()
{
    // Designing the template requires CommandRights::require(302) to pass; unlike printing, it
    // opens on an empty grid too.
    if (!CommandRights::require(302))
        return;
    TfrmStatFrame::ReportRequest request;
    request.mode = TfrmStatFrame::ReportRequest::Design;
    request.templateName = QStringLiteral("frAwokeFx");
    request.data = m_grid;
    request.window = this;
    TfrmStatFrame::requestReport(request);
}

void TfrmAwokeGl::saveSettings()
{
    // Without a settings object, only the in-memory flag below is updated.
    if (IniSettings *settings = LoginState::instance().settings()) {
        settings->writeBool(QStringLiteral("set"), QStringLiteral("awokeflag"), CheckBox1->isChecked());
        settings->writeInteger(QStringLiteral("set"), QStringLiteral("awokeday"), rseDate->value());
    }
    // LoginState gets the checkbox state whether or not it could be written to the ini file.
    LoginState::instance().ShowReminders = CheckBox1->isChecked();
}

void TfrmAwokeGl::closeEvent(QCloseEvent *event)
{
    saveSettings();
    QDialog::closeEvent(event);
}

// Saving here as well as in closeEvent covers accept, reject and Esc, which end the dialog through
// done.
void TfrmAwokeGl::done(int result)
{
    saveSettings();
    QDialog::done(result);
}

TfrmAwokeGl *TfrmAwokeGl::ShowAtStart(QWidget *mainWindow)
{
    // WA_DeleteOnClose makes the close below dispose of the window, which is why null is returned
    // in that case.
    auto *w = new TfrmAwokeGl(mainWindow);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->setModal(false);
    w->show();
    // A list that could not be read has been reported and stays on show (刷新 tries again);
    // only a list read as empty closes the window.
    if (!w->m_queryFailed && (!w->m_grid->isOpen() || w->m_grid->rowCount() == 0)) {
        w->close();
        return nullptr;
    }
    return w;
}

void TfrmAwokeGl::Execute(QWidget *parent)
{
    // Modal and on the stack; the settings are written as it ends, through done or closeEvent.
    TfrmAwokeGl w(parent);
    w.exec();
}

} // namespace toreval
