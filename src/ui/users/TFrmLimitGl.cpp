/*
 * Edits one operator and that operator's rights in a modal dialog. The constructor builds the
 * form, fills the name and department pick lists and the list of grantable rights, then enters new
 * mode. loadOperator() switches to edit mode on an existing row and keeps what it read.
 * btnSaveClick() validates the input, checks that no other row already uses the name, hashes a new
 * password when one is due, and hands everything to OperatorStore::save(). That save can refuse
 * when the row changed after it was read. A successful save is logged and accepts the dialog. The
 * mode, id, old name and loaded snapshot link the load path to the save path.
 */
#include "TFrmLimitGl.h"
#include "ui/common/DbErrorMessage.h"
#include "core/DeptScope.h"

#include "ui/common/EnterKeyNavigator.h"
#include "TDLGselectDeptSTR.h"
#include "db/CodeListStore.h"
#include "db/OperatorStore.h"
#include "db/PasswordHash.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

TFrmLimitGl::TFrmLimitGl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLimitGl"));
    setWindowTitle(tr("操作员"));

    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);

    // Left: the operator.
    auto *left = new QGroupBox(tr("操作员信息"), this);
    auto *leftLayout = new QVBoxLayout(left);
    auto *form = new QFormLayout;
    leftLayout->addLayout(form);
    leftLayout->addStretch(1);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    cbbName = new QComboBox(left);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    cbbName->setEditable(true);
    cbbName->setInsertPolicy(QComboBox::NoInsert);
    cbbName->lineEdit()->setMaxLength(50);
    edtPassWord = new QLineEdit(left);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtRepPass = new QLineEdit(left);
    edtRepPass->setObjectName(QStringLiteral("edtRepPass"));
    for (QLineEdit *e : {edtPassWord, edtRepPass}) {
        e->setEchoMode(QLineEdit::Password);
        e->setPlaceholderText(tr("不更改请留空"));
    }
    cbbDept = new QComboBox(left);
    cbbDept->setObjectName(QStringLiteral("cbbDept"));
    cbbDept->setEditable(true);
    cbbDept->setInsertPolicy(QComboBox::NoInsert);
    cbbDept->lineEdit()->setMaxLength(50);

    // The group box only frames the radio buttons. The QButtonGroup below gives them ids 0 to 2,
    // and those ids are the stored scope values.
    rgDeptFlag = new QGroupBox(left);
    rgDeptFlag->setObjectName(QStringLiteral("rgDeptFlag"));
    auto *scopeLayout = new QVBoxLayout(rgDeptFlag);
    scopeLayout->setContentsMargins(8, 4, 8, 4);
    m_scopeButtons = new QButtonGroup(this);
    const QStringList scopes = {tr("全部显示固定资产"), tr("只显示本部门资产"), tr("显示所列部门资产")};
    for (int i = 0; i < scopes.size(); ++i) {
        auto *rb = new QRadioButton(scopes.at(i), rgDeptFlag);
        rb->setObjectName(QStringLiteral("rbDeptFlag%1").arg(i));
        m_scopeButtons->addButton(rb, i);
        scopeLayout->addWidget(rb);
    }
    auto *qxRow = new QHBoxLayout;
    qxRow->setContentsMargins(0, 0, 0, 0);
    cbeDeptQX = new QLineEdit(rgDeptFlag);
    cbeDeptQX->setObjectName(QStringLiteral("cbeDeptQX"));
    cbeDeptQX->setMaxLength(255);
    btnDeptQX = new QToolButton(rgDeptFlag);
    btnDeptQX->setObjectName(QStringLiteral("btnDeptQX"));
    btnDeptQX->setText(QStringLiteral("..."));
    btnDeptQX->setToolTip(tr("部门选择"));
    qxRow->addWidget(cbeDeptQX, 1);
    qxRow->addWidget(btnDeptQX);
    scopeLayout->addLayout(qxRow);

    Mem1 = new QPlainTextEdit(left);
    Mem1->setObjectName(QStringLiteral("Mem1"));
    Mem1->setTabChangesFocus(true);
    Mem1->setFixedHeight(64);
    cbFlag = new QCheckBox(tr("用户禁用"), left);
    cbFlag->setObjectName(QStringLiteral("cbFlag"));

    form->addRow(tr("用户名称："), cbbName);
    form->addRow(tr("初始密码："), edtPassWord);
    form->addRow(tr("密码确认："), edtRepPass);
    form->addRow(tr("所在部门："), cbbDept);
    form->addRow(tr("权限属性："), rgDeptFlag);
    form->addRow(tr("详细描述："), Mem1);
    form->addRow(QString(), cbFlag);
    body->addWidget(left, 0);

    // Right: the rights.
    auto *right = new QGroupBox(tr("操作权限"), this);
    auto *rightLayout = new QVBoxLayout(right);
    clbOperLimt = new QListWidget(right);
    clbOperLimt->setObjectName(QStringLiteral("clbOperLimt"));
    clbOperLimt->setFlow(QListView::TopToBottom);
    clbOperLimt->setWrapping(true);
    clbOperLimt->setResizeMode(QListView::Adjust);
    clbOperLimt->setUniformItemSizes(true);
    clbOperLimt->setMinimumWidth(340);
    // With both scroll bars off, layoutRightColumns() has to size the list so that every right
    // fits in two columns.
    clbOperLimt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clbOperLimt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clbOperLimt->viewport()->installEventFilter(this);
    rightLayout->addWidget(clbOperLimt);
    rightLayout->addStretch(1);
    auto *tickRow = new QHBoxLayout;
    btnSelectAll = new QPushButton(tr("全选"), right);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(tr("不选"), right);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    tickRow->addWidget(btnSelectAll);
    tickRow->addWidget(btnSelectNone);
    tickRow->addStretch(1);
    rightLayout->addLayout(tickRow);
    body->addWidget(right, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSave = new QPushButton(tr("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(tr("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    // Turning off auto-default stops Return in a field from pressing a push button of the dialog.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // A click on a scope button also shows or hides the department list field, which is used only
    // for scope 2.
    connect(m_scopeButtons, &QButtonGroup::idClicked, this, &TFrmLimitGl::setScope);
    connect(btnDeptQX, &QToolButton::clicked, this, &TFrmLimitGl::btnDeptQXClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TFrmLimitGl::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TFrmLimitGl::btnSelectNoneClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmLimitGl::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    new EnterKeyNavigator(this);

    // The pick lists and the rights offered.
    fillCombo(cbbName, "TFrmLimitGl", [](Database &db) { return CodeListStore(db).distinctNames(QStringLiteral("user")); });
    fillCombo(cbbDept, "TFrmLimitGl",
              [](Database &db) { return CodeListStore(db).distinctNames(QStringLiteral("usedept")); });
    // If the database cannot be opened, no rights are offered, and a save then writes an empty
    // rights list.
    try {
        if (Database *db = openDatabase())
            for (const QString &right : OperatorStore(*db).grantableRights()) {
                auto *item = new QListWidgetItem(right, clbOperLimt);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                item->setCheckState(Qt::Unchecked);
            }
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
    // The layout depends on the item count, so it must run after the rights are added.
    layoutRightColumns();
    loadNew();
    resize(700, 480);
}

bool TFrmLimitGl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == clbOperLimt->viewport() && event->type() == QEvent::Resize)
        layoutRightColumns();
    return QDialog::eventFilter(watched, event);
}

void TFrmLimitGl::layoutRightColumns()
{
    // Two columns filled top to bottom: the list is exactly as tall as half of
    // the rights, so the second half always starts the second column.
    const int rows = qMax(1, (clbOperLimt->count() + 1) / 2);
    const int h = clbOperLimt->fontMetrics().height() + 6;
    const int w = qMax(80, (clbOperLimt->viewport()->width() - 2) / 2);
    clbOperLimt->setGridSize(QSize(w, h));
    const int height = rows * h + 2 * clbOperLimt->frameWidth() + 2;
    // The height is set only when it differs. Setting it resizes the viewport, which calls this
    // function again through eventFilter(), and the check ends that cycle.
    if (clbOperLimt->height() != height)
        clbOperLimt->setFixedHeight(height);
}

void TFrmLimitGl::setScope(int s)
{
    // A call from code checks the matching button as well, so this is also how a scope is loaded.
    // An unknown id checks nothing and hides the list field.
    if (QAbstractButton *b = m_scopeButtons->button(s))
        b->setChecked(true);
    const bool listed = s == 2;
    cbeDeptQX->setVisible(listed);
    btnDeptQX->setVisible(listed);
}

int TFrmLimitGl::scope() const
{
    const int id = m_scopeButtons->checkedId();
    // When no button is checked, checkedId() is -1, which is read as scope 0.
    return id < 0 ? 0 : id;
}

void TFrmLimitGl::loadNew()
{
    m_mode = NewMode;
    m_id = 0;
    m_oldName.clear();
    setWindowTitle(tr("操作员") + tr(" - 新增"));
    cbbName->setEditText(QString());
    edtPassWord->clear();
    edtRepPass->clear();
    // A new operator gets no placeholder text, since in new mode the password is always written.
    edtPassWord->setPlaceholderText(QString());
    edtRepPass->setPlaceholderText(QString());
    cbbDept->setEditText(QString());
    Mem1->clear();
    cbFlag->setChecked(false);
    cbeDeptQX->clear();
    setScope(0);
    btnSelectNoneClick();
    cbbName->setFocus();
}

bool TFrmLimitGl::loadOperator(int id)
{
    std::optional<OperatorStore::Operator> op;
    QStringList rights;
    try {
        // The dialog's state is changed only after both reads succeed. A missing row, a missing
        // connection or a database error returns false and leaves the previous mode in place.
        Database *db = openDatabase();
        if (!db)
            return false;
        op = OperatorStore(*db).load(id);
        if (!op)
            return false;
        rights = OperatorStore(*db).rightsOf(op->name.trimmed());
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        return false;
    }
    m_mode = EditMode;
    m_id = id;
    m_oldName = op->name.trimmed();
    // This snapshot goes back to save(), so a row changed in the meantime can be detected.
    m_loaded = OperatorStore::Loaded{*op, rights};
    setWindowTitle(tr("操作员") + tr(" - 修改"));
    cbbName->setEditText(op->name);
    // Stored passwords are one-way: the fields start empty and an empty pair
    // keeps the password as it is.
    edtPassWord->clear();
    edtRepPass->clear();
    edtPassWord->setPlaceholderText(tr("不更改请留空"));
    edtRepPass->setPlaceholderText(tr("不更改请留空"));
    cbFlag->setChecked(op->disabled);
    Mem1->setPlainText(op->mem);
    cbbDept->setEditText(op->dept);
    if (op->deptScope == 2) {
        cbeDeptQX->setText(DeptScope::readableDeptList(op->permittedDepts));
        setScope(2);
    } else {
        cbeDeptQX->clear();
        // Any stored scope other than 1 or 2 opens as scope 0.
        setScope(op->deptScope == 1 ? 1 : 0);
    }

    btnSelectNoneClick();
    // Stored rights are matched to the offered items case-insensitively. A stored right that is
    // not offered stays unticked and is not part of what a later save writes.
    for (const QString &right : std::as_const(rights)) {
        for (int i = 0; i < clbOperLimt->count(); ++i)
            if (clbOperLimt->item(i)->text().compare(right, Qt::CaseInsensitive) == 0)
                clbOperLimt->item(i)->setCheckState(Qt::Checked);
    }
    cbbName->setFocus();
    return true;
}

void TFrmLimitGl::btnSelectAllClick()
{
    for (int i = 0; i < clbOperLimt->count(); ++i)
        clbOperLimt->item(i)->setCheckState(Qt::Checked);
}

void TFrmLimitGl::btnSelectNoneClick()
{
    for (int i = 0; i < clbOperLimt->count(); ++i)
        clbOperLimt->item(i)->setCheckState(Qt::Unchecked);
}

void TFrmLimitGl::btnDeptQXClick()
{
    // The field shows readable text, but the picker works on list text, so the value is converted
    // in both directions. On cancel the picker returns its input, and the field gets back the same
    // list.
    cbeDeptQX->setText(DeptScope::readableDeptList(
        TDLGselectDeptSTR::Execute(this, DeptScope::deptListFromReadable(cbeDeptQX->text()), tr("部门选择 "))));
}

bool TFrmLimitGl::btnSaveClick()
{
    const QString name = cbbName->currentText().trimmed();
    if (name.isEmpty()) {
        ShowMess(tr("操作员名称不能为空！"), MsgInformation);
        cbbName->setFocus();
        return false;
    }
    // Two empty fields match. In edit mode that means the password is kept.
    if (edtPassWord->text() != edtRepPass->text()) {
        ShowMess(tr("验正码不正确，请重新确认输入！"), MsgInformation);
        edtRepPass->setFocus();
        return false;
    }
    // A failed check is never followed by a save.
    std::optional<int> found;
    try {
        Database *db = openDatabase();
        // A missing connection is raised as a DbError, so it is reported through the same message
        // as a failed query.
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        found = OperatorStore(*db).idByName(name);
    } catch (const DbError &e) {
        showDbError(tr("保存失败，请检测数据库连接！"), e);
        return false;
    }
    // A name is taken if it belongs to any row in new mode, or to a row other than the one being
    // edited. For example, while editing id 7, finding the name at id 7 is allowed, but finding it
    // at id 12 is refused.
    if (found && (m_mode == NewMode || *found != m_id)) {
        ShowMess(tr("操作员名称重复，请重新输入！"), MsgInformation);
        cbbName->setFocus();
        return false;
    }

    const int s = scope();
    const QString dept = cbbDept->currentText().trimmed();
    // The department list is kept only for scope 2. Any other scope stores an empty list.
    const QString deptQX = s == 2 ? DeptScope::deptListFromReadable(cbeDeptQX->text().trimmed()) : QString();
    const bool disabled = cbFlag->isChecked();
    // In edit mode an empty pair of password fields keeps the stored password.
    const bool setPassword = m_mode == NewMode || !edtPassWord->text().isEmpty();
    QStringList rights;
    for (int i = 0; i < clbOperLimt->count(); ++i)
        if (clbOperLimt->item(i)->checkState() == Qt::Checked)
            rights << clbOperLimt->item(i)->text();

    try {
        Database *db = openDatabase();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"), QString());
        const OperatorStore::Operator op{m_mode == EditMode ? m_id : 0, name, disabled, Mem1->toPlainText(), dept, s,
                                         deptQX};
        // The password is hashed only when it is to be written. m_oldName and, in edit mode, the
        // loaded snapshot let save() handle a rename and notice a concurrent change. A return
        // value of 0 means nothing was written.
        const int saved = OperatorStore(*db).save(
            op, setPassword ? std::optional<QString>(PasswordHash::hash(edtPassWord->text())) : std::nullopt, m_oldName,
            rights, m_mode == EditMode ? m_loaded : std::nullopt);
        if (saved == 0) {
            // Nothing is lost: the window stays open with what was typed.
            ShowMess(tr("该操作员已被其他操作员修改，请重新打开后再修改。"), MsgWarning);
            return false;
        }
    } catch (const std::exception &e) {
        // A DbError reports its own text. Any other exception reports its what() text, read as
        // local 8-bit.
        const auto *dbError = dynamic_cast<const DbError *>(&e);
        showDbError(tr("保存失败，请检测数据库连接！"),
                    dbError ? dbError->text() : QString::fromLocal8Bit(e.what()));
        return false;
    }

    // For example, an edit that renames the operator, sets a new password and keeps 5 rights logs
    // "原名 <old>，已更改密码，权限 5 项".
    QStringList details;
    if (m_mode == EditMode && m_oldName != name)
        details << tr("原名 %1").arg(m_oldName);
    if (m_mode == EditMode && setPassword)
        details << tr("已更改密码");
    if (disabled)
        details << tr("已禁用");
    details << tr("权限 %1 项").arg(rights.size());
    logNamed(m_mode == NewMode ? tr("新增") : tr("修改"), tr("操作员"), name, details.join(tr("，")));

    // The name is stored before accept(), so Execute() can read it once exec() returns.
    m_savedName = name;
    accept();
    return true;
}

QString TFrmLimitGl::Execute(QWidget *parent, int id)
{
    TFrmLimitGl dlg(parent);
    // Only a positive id loads an operator, and the dialog is never shown if that load fails. Any
    // other id opens the dialog in new mode.
    if (id > 0 && !dlg.loadOperator(id))
        return QString();
    DispFormPos(&dlg, 1);
    if (dlg.exec() != QDialog::Accepted)
        return QString();
    return dlg.savedName();
}

} // namespace toreval
