#include "AttachmentEditWindow.h"

#include "ui/common/CommandRights.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/register/TFrmMain.h"
#include "ui/users/EnterKeyNavigator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

AttachmentEditWindow::AttachmentEditWindow(int tab, const char *newCaption, const char *modifyCaption,
                                           QWidget *parent)
    : QDialog(parent), m_tab(tab), m_newCaption(newCaption), m_modifyCaption(modifyCaption)
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(10, 10, 10, 8);
    m_root->setSpacing(8);
}

void AttachmentEditWindow::finishLayout(QPlainTextEdit *summary)
{
    m_summary = summary;
    m_summary->setReadOnly(true);
    m_summary->setFocusPolicy(Qt::NoFocus);
    auto *bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(tr("连续新增"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    bottom->addWidget(CheckBox1);
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    const struct
    {
        const char *name;
        const char *tip;
        QStyle::StandardPixmap icon;
    } buttons[] = {{"nbFirst", "首项", QStyle::SP_MediaSkipBackward},
                   {"nbPrior", "前项", QStyle::SP_MediaSeekBackward},
                   {"nbNext", "后项", QStyle::SP_MediaSeekForward},
                   {"nbLast", "末项", QStyle::SP_MediaSkipForward}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(DBNavigator1);
        b->setObjectName(QLatin1String(buttons[i].name));
        b->setToolTip(tr(buttons[i].tip));
        b->setIcon(style()->standardIcon(buttons[i].icon));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { navigate(i); });
        nav->addWidget(b);
    }
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    Button1 = new QPushButton(tr("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(tr("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
        bottom->addWidget(b);
    }
    m_root->addLayout(bottom);
    connect(Button1, &QPushButton::clicked, this, &AttachmentEditWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    m_enter = new EnterKeyNavigator(this);
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, Button1, &QPushButton::click);
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, Button2, &QPushButton::click);
    SetEditMode(false);
}

int AttachmentEditWindow::ShowEditor(int mode)
{
    PrepareEditor(mode);
    return exec();
}

void AttachmentEditWindow::PrepareEditor(int mode)
{
    SetEditMode(mode == ModifyMode);
    LoadRecord(mode == ModifyMode);
    ApplyImeName(this);
}

void AttachmentEditWindow::SetEditMode(bool modify)
{
    m_modify = modify;
    CheckBox1->setVisible(!modify);
    DBNavigator1->setVisible(modify);
    setWindowTitle(tr(modify ? m_modifyCaption : m_newCaption));
}

DataGrid *AttachmentEditWindow::tabGrid() const
{
    TFrmMain *main = TFrmMain::instance();
    return main ? main->recordGrid(m_tab) : nullptr;
}

int AttachmentEditWindow::tabCurrentId() const
{
    DataGrid *grid = tabGrid();
    if (!grid || !grid->isOpen() || grid->rowCount() == 0 || grid->currentRow() < 0)
        return 0;
    return grid->currentValue(QStringLiteral("F_ID")).toInt();
}

void AttachmentEditWindow::fillSummary()
{
    if (TFrmMain *main = TFrmMain::instance())
        main->FillAssetSummary(m_summary);
}

void AttachmentEditWindow::saveFailed()
{
    ShowMess(tr("保存失败，请检测数据库连接！"), MsgError);
}

void AttachmentEditWindow::navigate(int step)
{
    DataGrid *grid = tabGrid();
    if (!m_modify || !grid || !grid->isOpen() || grid->rowCount() == 0)
        return;
    const int row = grid->currentRow();
    const int last = grid->rowCount() - 1;
    const int target = step == 0 ? 0 : step == 1 ? qMax(0, row - 1) : step == 2 ? qMin(last, row + 1) : last;
    grid->setCurrentRow(target);
    LoadRecord(true);
}

// The asset the record belongs to lies in the operator's department scope.
bool AttachmentEditWindow::assetInScope()
{
    TFrmMain *main = TFrmMain::instance();
    if (!main)
        return true;
    const ScopeCriteria scope = LoginState::instance().scopeCriteria();
    const QString dept = main->assetGrid()->currentValue(QStringLiteral("F_useDept")).toString();
    if (scope.scope() == DeptScope::OwnDept)
        return dept == scope.ownDept();
    if (scope.scope() == DeptScope::ListedDepts)
        return scope.permittedDepts().contains(dept);
    return true;
}

void AttachmentEditWindow::Button1Click()
{
    TdmData *dm = dmData;
    TFrmMain *main = TFrmMain::instance();
    if (!dm || !main)
        return;
    // The right of the command that opened the window, checked again when saving.
    if (!CommandRights::allowed(m_modify ? 202 : 201) || !assetInScope()) {
        ShowMess(tr("您没有权限保存当前资产的记录！"), MsgInformation);
        return;
    }
    if (!validate())
        return;
    const QVariant mainId = main->assetGrid()->currentValue(QStringLiteral("F_mainID"));
    if (!m_modify && (!mainId.isValid() || mainId.toInt() <= 0)) {
        saveFailed();
        return;
    }
    const int id = write(mainId.toInt());
    if (id <= 0)
        return;
    m_savedId = id;
    logRecord(m_modify ? tr("修改") : tr("新增"), logKind(), main->assetGrid()->currentValue(QStringLiteral("F_code")).toString(),
              logName());
    main->ReopenRecordQuery(m_tab);
    if (DataGrid *grid = tabGrid(); grid && grid->isOpen() && grid->rowCount() > 0) {
        if (m_modify)
            grid->locate(QStringLiteral("F_ID"), id);
        else
            grid->setCurrentRow(grid->rowCount() - 1);
    }
    if (m_modify || !CheckBox1->isChecked()) {
        accept();
        SetEditMode(false);
        return;
    }
    // Continuous add: an empty window for the next record.
    m_currentId = 0;
    LoadRecord(false);
    SetEditMode(false);
    firstControl()->setFocus();
}

} // namespace toreval
