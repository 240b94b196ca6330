/*
 * Shows the operator list in a grid, with the current operator's description and department scope
 * beside it, and lets the user add, edit and delete operators. reload reruns the list query,
 * optionally moves to a named row and calls showCurrent. showCurrent copies the current row's
 * description, scope flag and department list into the read-only right-hand panel. Adding and
 * editing go through the TFrmLimitGl editor, whose returned name is used to reload and reselect
 * the saved row. Deleting asks first, removes the operator through OperatorStore and keeps the
 * cursor near its old position.
 */
#include "TfrmOperGl.h"
#include "ui/common/DbErrorMessage.h"
#include "core/DeptScope.h"

#include "Rights.h"
#include "TFrmLimitGl.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "db/OperatorStore.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/TdmData.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace toreval {

TfrmOperGl::TfrmOperGl(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOperGl"));
    setWindowTitle(tr("操作员权限管理"));

    auto *root = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Paints its first page at once; the count and the later pages come off the GUI thread.
    DBGridEh1->model()->setTotalsInBackground(true);
    // Only name and department are columns; F_Flag, F_Mem, F_deptFlag, F_deptQX and F_ID are still
    // read from the current row by the code below.
    DBGridEh1->setColumns({GridColumn(QStringLiteral("F_Name"), tr("操作员"), 130),
                           GridColumn(QStringLiteral("F_dept"), tr("部门"), 130)});
    DBGridEh1->setTitleClickSorting(false);
    DBGridEh1->setFooterVisible(false);
    DBGridEh1->setMinimumWidth(280); // both columns without a scroll bar
    // A disabled operator: red text on the button face.
    DBGridEh1->setHighlightWhenTrue(QStringLiteral("F_Flag"));
    left->addWidget(DBGridEh1, 1);
    chkShowDisabled = new QCheckBox(tr("显示禁用操作员"), this);
    chkShowDisabled->setObjectName(QStringLiteral("chkShowDisabled"));
    left->addWidget(chkShowDisabled);
    root->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("其他描述："), this));
    memMem = new QPlainTextEdit(this);
    memMem->setObjectName(QStringLiteral("memMem"));
    memMem->setReadOnly(true);
    memMem->setFixedHeight(90);
    right->addWidget(memMem);
    gbScope = new QGroupBox(tr("权限属性"), this);
    gbScope->setObjectName(QStringLiteral("gbScope"));
    auto *scopeLayout = new QVBoxLayout(gbScope);
    const QStringList scopes = {tr("全部显示固定资产"), tr("只显示本部门资产"), tr("显示所列部门资产")};
    for (int i = 0; i < 3; ++i) {
        rbScope[i] = new QRadioButton(scopes.at(i), gbScope);
        rbScope[i]->setObjectName(QStringLiteral("rbScope%1").arg(i));
        scopeLayout->addWidget(rbScope[i]);
    }
    edtDeptQX = new QLineEdit(gbScope);
    edtDeptQX->setObjectName(QStringLiteral("edtDeptQX"));
    edtDeptQX->setReadOnly(true);
    scopeLayout->addWidget(edtDeptQX);
    // The scope box is a display only: it is disabled, so its radio buttons cannot be changed
    // here.
    gbScope->setEnabled(false);
    right->addWidget(gbScope);
    right->addStretch(1);
    btnAdd = new QPushButton(tr("新增"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit = new QPushButton(tr("修改"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete = new QPushButton(tr("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(tr("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmOperGl::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmOperGl::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmOperGl::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, [this] { btnEditClick(); });
    connect(DBGridEh1, &DataGrid::currentRowChanged, this, [this] { showCurrent(); });
    // The name that was current is passed so that reload can move back to it in the new list.
    connect(chkShowDisabled, &QCheckBox::toggled, this, [this] { reload(currentName()); });

    resize(620, 400);
    reload();
}

void TfrmOperGl::Execute(QWidget *parent)
{
    TfrmOperGl dlg(parent);
    DispFormPos(&dlg, 1);
    dlg.exec();
}

void TfrmOperGl::reload(const QString &locateName)
{
    // The password column stays out of the list.
    if (TdmData *dm = TdmData::instance())
        dm->OpenQuery(OperatorStore::listStatement(chkShowDisabled->isChecked()), DBGridEh1);
    // Without a TdmData instance the query is skipped, but the locate and the side panel still run
    // on whatever the grid holds.
    if (!locateName.isEmpty())
        DBGridEh1->locate(QStringLiteral("F_Name"), locateName);
    showCurrent();
}

QString TfrmOperGl::currentName() const
{
    // Returns an empty string when the grid has no current row.
    return DBGridEh1->currentRow() >= 0 ? DBGridEh1->currentValue(QStringLiteral("F_Name")).toString() : QString();
}

void TfrmOperGl::showCurrent()
{
    const bool has = DBGridEh1->currentRow() >= 0;
    memMem->setPlainText(has ? DBGridEh1->currentValue(QStringLiteral("F_Mem")).toString() : QString());
    // With no row the scope is 0, but has is false as well, so every radio button ends up
    // unchecked.
    const int scope = has ? DBGridEh1->currentValue(QStringLiteral("F_deptFlag")).toInt() : 0;
    for (int i = 0; i < 3; ++i)
        rbScope[i]->setChecked(has && scope == i);
    edtDeptQX->setText(has ? DeptScope::readableDeptList(DBGridEh1->currentValue(QStringLiteral("F_deptQX")).toString())
                           : QString());
    // The department list is filled for every scope but shown only for scope 2, the
    // listed-departments choice.
    edtDeptQX->setVisible(has && scope == 2);
}

void TfrmOperGl::btnAddClick()
{
    // Id 0 opens the editor in new mode. An empty returned name means nothing was saved, and the
    // list is left as it is.
    const QString saved = TFrmLimitGl::Execute(this, 0);
    if (!saved.isEmpty())
        reload(saved);
}

void TfrmOperGl::btnEditClick()
{
    // Both checks are made because the grid can hold rows with no current one.
    if (DBGridEh1->rowCount() <= 0 || DBGridEh1->currentRow() < 0) {
        ShowMess(tr("此表为空，没有记录需要修改！"), MsgError);
        return;
    }
    if (isAdministrator(currentName())) {
        ShowMess(tr("此用户为系统默认用户，不能修改和编辑！"), MsgError);
        return;
    }
    // The editor gets the row's F_ID and hands back the saved name, which is used to reselect the
    // row.
    const QString saved = TFrmLimitGl::Execute(this, DBGridEh1->currentValue(QStringLiteral("F_ID")).toInt());
    if (!saved.isEmpty())
        reload(saved);
}

void TfrmOperGl::btnDeleteClick()
{
    // Unlike edit, an empty list or a missing current row returns here without a message.
    if (DBGridEh1->rowCount() <= 0 || DBGridEh1->currentRow() < 0)
        return;
    const QString name = currentName();
    if (isAdministrator(name)) {
        ShowMess(tr("此用户为系统默认用户，不能删除！"), MsgError);
        return;
    }
    if (AskBeforeDeleting(tr("真的要删除当前操作员") + QStringLiteral(" \"") + name + QStringLiteral("\" ") + tr("吗？")) !=
        AnswerYes)
        return;
    // The id and the row index are taken before deleting, because reload below replaces the grid's
    // contents.
    const int id = DBGridEh1->currentValue(QStringLiteral("F_ID")).toInt();
    const int row = DBGridEh1->currentRow();
    try {
        Database *db = openDatabase();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"), QString());
        // The operator's rights go with him.
        OperatorStore(*db).remove(id, name);
    } catch (const DbError &e) {
        showDbError(tr("删除操作失败，请检查数据连接... "), e);
        return;
    }
    logNamed(tr("删除"), tr("操作员"), name);
    // reload without a name does no locate, so the cursor is placed by hand next.
    reload();
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(qMin(row, DBGridEh1->rowCount() - 1));
    // Called again because the row moved after reload's own call.
    showCurrent();
}

} // namespace toreval
