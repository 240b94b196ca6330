/*
 * Shows the asset category tree of kind "type" in a modal window and keeps it in step with the
 * database. SetTreeMode loads the tree, and in picker mode preparePick expands and selects the
 * current path before the window opens. The add, rename and delete actions each write through
 * CategoryTreeStore first and change the tree items only after the write succeeds. Each item
 * carries its code, name and path through nodeData and setNodeData. m_lastImaged follows the
 * current item so that only the current non-root node shows an open folder icon, and m_changed
 * records whether any write succeeded.
 */
#include "TFrmTreeCodeMan.h"
#include "ui/common/DbErrorMessage.h"

#include "TDLGenterCaption.h"
#include "core/CategoryCode.h"
#include "db/CategoryTreeStore.h"
#include "ui/common/OperationLog.h"
#include "ui/common/CategoryNode.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/common/AccessKeys.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace toreval {

namespace {

// A null item is not a root; any item without a parent is.
bool isRoot(const QTreeWidgetItem *item)
{
    return item && !item->parent();
}

// Only the first top-level item is treated as the root; the tree is empty when there is none.
QTreeWidgetItem *rootOf(QTreeWidget *tree)
{
    return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

// Visits the item before its children, depth first, so a whole branch is walked by one call. A
// null start does nothing.
void forEachNode(QTreeWidgetItem *item, const std::function<void(QTreeWidgetItem *)> &f)
{
    if (!item)
        return;
    f(item);
    for (int i = 0; i < item->childCount(); ++i)
        forEachNode(item->child(i), f);
}

QString connectionFailed()
{
    return QObject::tr("数据连接失败，请与作者联系... ");
}

} // namespace

// Builds the hint, the tree with its context menu and buttons, and a bottom OK and Cancel panel
// that stays hidden until preparePick shows it.
TFrmTreeCodeMan::TFrmTreeCodeMan(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTreeCodeMan"));
    setWindowTitle(tr("资产类型资料"));
    resize(520, 560);

    auto *layout = new QVBoxLayout(this);

    m_hint = new QLabel(tr("    增加节点，需先选中左边框里的节点成灰色，然后才能选择增加同级节点或子节点"), this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setWordWrap(true);
    QFont f = m_hint->font();
    f.setBold(true);
    m_hint->setFont(f);
    m_hint->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(m_hint);

    auto *middle = new QHBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The context menu lists the tree's own actions in the order they are added below, with a
    // separator before the delete action.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->installEventFilter(this);
    middle->addWidget(m_tree, 1);

    m_acAdd = makeAction(QStringLiteral("acAdd"), tr("添加同类(&A)"));
    m_acAddChild = makeAction(QStringLiteral("acAddChild"), tr("添加子类(&C)"));
    m_acEdit = makeAction(QStringLiteral("acEdit"), tr("修    改(&E)"));
    m_acEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_acDelete = makeAction(QStringLiteral("acDelete"), tr("删除(包含子类)"));
    m_acDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // Edit and delete are also added to the dialog with a window context, so Ctrl+S and Delete
    // work wherever the focus is in this window.
    for (QAction *a : {m_acEdit, m_acDelete}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(m_acAdd, &QAction::triggered, this, &TFrmTreeCodeMan::acAddExecute);
    connect(m_acAddChild, &QAction::triggered, this, &TFrmTreeCodeMan::acAddChildExecute);
    connect(m_acEdit, &QAction::triggered, this, &TFrmTreeCodeMan::acEditExecute);
    connect(m_acDelete, &QAction::triggered, this, &TFrmTreeCodeMan::acDeleteExecute);

    m_tree->addAction(m_acAdd);
    m_tree->addAction(m_acAddChild);
    m_tree->addAction(m_acEdit);
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_tree->addAction(separator);
    m_tree->addAction(m_acDelete);

    auto *buttons = new QVBoxLayout;
    const struct
    {
        const char *name;
        QAction *action;
    } buttonDefs[] = {{"btnAdd", m_acAdd}, {"btnAddChild", m_acAddChild}, {"btnDelete", m_acDelete},
                      {"btnEdit", m_acEdit}};
    // Each button takes its action as its default action, so clicking it triggers the same slot as
    // the menu entry.
    for (const auto &def : buttonDefs) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setDefaultAction(def.action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumSize(118, 30);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    middle->addLayout(buttons);
    BindToolButtonAccessKeys(this);
    layout->addLayout(middle, 1);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 4, 0, 0);
    bottom->addStretch(1);
    m_btnOK = new QPushButton(tr("确定"), m_bottom);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    // No button is a default button, so Enter reaches keyPressEvent instead of pressing OK.
    m_btnOK->setAutoDefault(false);
    m_btnCancel = new QPushButton(tr("取消"), m_bottom);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setAutoDefault(false);
    bottom->addWidget(m_btnOK);
    bottom->addWidget(m_btnCancel);
    m_bottom->hide();
    layout->addWidget(m_bottom);
    connect(m_btnOK, &QPushButton::clicked, this, &TFrmTreeCodeMan::confirmPick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Moves the open-folder icon to the new current item.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateImages(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (m_mode == PickerMode && item)
            confirmPick();
    });
}

QAction *TFrmTreeCodeMan::makeAction(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    return a;
}

bool TFrmTreeCodeMan::ExecuteMaintenance(QWidget *parent)
{
    // The window is a local object, so it is freed when this returns; the result is read from it
    // before that.
    TFrmTreeCodeMan frm(parent);
    frm.SetTreeMode(MaintenanceMode);
    DispFormPos(&frm, 1);
    frm.exec();
    return frm.changed();
}

QString TFrmTreeCodeMan::PickCategory(QWidget *parent, const QString &current)
{
    TFrmTreeCodeMan frm(parent);
    frm.SetTreeMode(PickerMode);
    frm.preparePick(current);
    DispFormPos(&frm, 1);
    // Any other result, from Escape or Cancel, leaves the caller's path as it was.
    if (frm.exec() == QDialog::Accepted)
        return frm.pickedPath();
    return current;
}

void TFrmTreeCodeMan::SetTreeMode(int mode)
{
    m_mode = mode;
    // Both known modes use the same title, kind and root caption. Any other value keeps what the
    // fields already hold.
    if (mode == MaintenanceMode || mode == PickerMode) {
        setWindowTitle(tr("资产类型资料"));
        m_kind = QStringLiteral("type");
        m_rootCaption = tr("资产类型");
    }
    // The tree is loaded anew just below, so the pointer to an item of the earlier load is dropped
    // before updateImages can use it.
    m_lastImaged = nullptr;
    if (dmData)
        dmData->LoadCategoryTree(m_tree, m_rootCaption, m_kind);
    if (QTreeWidgetItem *root = rootOf(m_tree)) {
        root->setExpanded(true);
        m_tree->setCurrentItem(root);
    }
    // The root gets a drive icon and every other node gets a closed folder; updateImages then
    // opens the current one.
    forEachNode(rootOf(m_tree), [this](QTreeWidgetItem *item) {
        item->setIcon(0, style()->standardIcon(isRoot(item) ? QStyle::SP_DriveHDIcon : QStyle::SP_DirClosedIcon));
    });
    updateImages();
}

void TFrmTreeCodeMan::preparePick(const QString &current)
{
    m_bottom->show();
    m_btnOK->setDefault(false);
    m_picked = current;
    QTreeWidgetItem *root = rootOf(m_tree);
    QTreeWidgetItem *found = nullptr;
    // Every non-root node whose path equals current has its ancestors expanded. The last one found
    // in depth-first order becomes the current item.
    forEachNode(root, [&](QTreeWidgetItem *item) {
        if (!isRoot(item) && nodeData(item).likecode == current) {
            for (QTreeWidgetItem *p = item; p; p = p->parent())
                p->setExpanded(true);
            found = item;
        }
    });
    if (found)
        m_tree->setCurrentItem(found);
}

void TFrmTreeCodeMan::confirmPick()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    // With no current item the result is two backslashes, the root path.
    m_picked = item ? nodeData(item).likecode : QStringLiteral("\\\\");
    accept();
}

void TFrmTreeCodeMan::updateImages()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    // Only non-root items swap folder icons; the root keeps its drive icon whether or not it is
    // current.
    if (m_lastImaged && m_lastImaged != current && !isRoot(m_lastImaged))
        m_lastImaged->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    if (current && !isRoot(current))
        current->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_lastImaged = current;
}

QString TFrmTreeCodeMan::askName(const QString &caption, const QString &initial)
{
    // The caption prompt with its category-picker button hidden.
    return TDLGenterCaption::askText(this, caption, initial);
}

bool TFrmTreeCodeMan::insertCategory(const QString &code, const QString &name, const QString &path)
{
    // A missing database is turned into a DbError, so both failures share the one message and the
    // false result. On false the caller leaves the tree unchanged.
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        CategoryTreeStore(*db).insert(m_kind, {code, name, path});
    } catch (const DbError &e) {
        showDbError(connectionFailed(), e);
        return false;
    }
    // m_changed is set only after the store has accepted the row; ExecuteMaintenance returns it.
    m_changed = true;
    return true;
}

void TFrmTreeCodeMan::acAddExecute()
{
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected)
        return;
    // The root has no parent to add a sibling under.
    if (isRoot(selected)) {
        ShowMess(tr("不能增加根节点的同类节点，该节点只能增加子节点！"), MsgInformation);
        return;
    }
    const tNodeData sel = nodeData(selected);
    // The code is made before the user is asked for a name, so a full level stops the command
    // before any prompt.
    const QString code = dmData ? dmData->NextCategoryCode(sel.code, m_kind, NextSiblingCode) : QString();
    if (code.isEmpty())
        return; // the level is full (the service has said so) or the database failed
    const QString name = askName(tr("添加 ") + sel.code + QLatin1Char(' ') + sel.name + tr(" 同类"), QString());
    if (name.isEmpty())
        return;
    QString path;
    // A sibling of a top-level category gets two backslashes and the name as its path. Deeper
    // siblings take the path dmData builds for the selected item, then a backslash and the name.
    if (isRoot(selected->parent()))
        path = QStringLiteral("\\\\") + name;
    else
        path = dmData->GetCategoryPath(selected, 0) + QLatin1Char('\\') + name;
    path = collapseCategoryPath(path);
    if (!insertCategory(code, name, path))
        return;
    logNamed(tr("新增"), tr("资产分类"), code + QLatin1Char(' ') + name, path);
    auto *item = new QTreeWidgetItem(QStringList{name});
    // The level is the length of the new code; for a code "0103" it is 4.
    setNodeData(item, tNodeData{int(code.size()), code, name, path});
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    selected->parent()->addChild(item);
}

void TFrmTreeCodeMan::acAddChildExecute()
{
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected)
        return;
    const tNodeData sel = nodeData(selected);
    // For the root an empty code is passed, so the new code is made for the first level.
    const QString given = isRoot(selected) ? QString() : sel.code;
    const QString code = dmData ? dmData->NextCategoryCode(given, m_kind, NextChildCode) : QString();
    if (code.isEmpty())
        return;
    const QString name = askName(tr("添加 ") + sel.code + QLatin1Char(' ') + sel.name + tr(" 子类"), QString());
    if (name.isEmpty())
        return;
    // Unlike acAddExecute, a child's path is built from the stored path of the selected node.
    const QString path = isRoot(selected) ? collapseCategoryPath(QStringLiteral("\\\\") + name)
                                          : collapseCategoryPath(sel.likecode + QLatin1Char('\\') + name);
    if (!insertCategory(code, name, path))
        return;
    auto *item = new QTreeWidgetItem(QStringList{name});
    setNodeData(item, tNodeData{int(code.size()), code, name, path});
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    selected->addChild(item);
    selected->setExpanded(true);
}

void TFrmTreeCodeMan::acEditExecute()
{
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected)
        return;
    if (isRoot(selected)) {
        ShowMess(tr("根节点名称不能被修改！"), MsgInformation);
        return;
    }
    const tNodeData sel = nodeData(selected);
    const QString oldPath = dmData ? dmData->GetCategoryPath(selected, 1) : sel.likecode;
    const QString name =
        askName(tr("修改类别 ") + sel.code + QLatin1Char(' ') + sel.name + tr(" 子类"), selected->text(0));
    if (name.isEmpty())
        return;
    // The new path is built from the parent's stored path and the new name.
    const QString newPath = childCategoryPath(nodeData(selected->parent()).likecode, name);
    // A change of letter case alone is not saved.
    if (oldPath.trimmed().toLower() == newPath.trimmed().toLower())
        return;

    // The node and the paths of all its sub-categories change together.
    // Assets keep the category path they hold.
    QHash<QString, QString> paths; // code -> new path
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        // The store returns the new path of each renamed descendant, keyed by code; the tree items
        // are updated from this map below.
        paths = CategoryTreeStore(*db).rename(m_kind, sel.code, name, newPath);
    } catch (const DbError &e) {
        showDbError(connectionFailed(), e);
        return;
    }
    m_changed = true;
    logNamed(tr("修改"), tr("资产分类"), sel.code + QLatin1Char(' ') + sel.name, tr("改名为 %1").arg(name));
    selected->setText(0, name);
    // The level and code stay; only the name and the path change.
    setNodeData(selected, tNodeData{sel.level, sel.code, name, newPath});
    // Descendants whose code is not in the map keep the path they hold.
    for (int i = 0; i < selected->childCount(); ++i) {
        forEachNode(selected->child(i), [&paths](QTreeWidgetItem *item) {
            tNodeData d = nodeData(item);
            if (paths.contains(d.code)) {
                d.likecode = paths.value(d.code);
                setNodeData(item, d);
            }
        });
    }
}

void TFrmTreeCodeMan::acDeleteExecute()
{
    QTreeWidgetItem *selected = m_tree->currentItem();
    if (!selected)
        return;
    if (isRoot(selected)) {
        ShowMess(tr("根节点不能被删除！"), MsgInformation);
        return;
    }
    const tNodeData sel = nodeData(selected);
    // The question names the node only when it has no children; otherwise it warns that the whole
    // branch goes.
    const QString question = selected->childCount() == 0
                                 ? tr("真的要删除当前节点 “") + sel.code + sel.name + tr("” 吗？")
                                 : tr("此节点包含有子节点，真的要删除所有的子节点吗？");
    if (AskBeforeDeleting(question) != AnswerYes)
        return;
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        // The database row and all rows below it are removed in one call; the tree items are
        // removed only when this succeeds.
        CategoryTreeStore(*db).removeWithDescendants(m_kind, sel.code);
    } catch (const DbError &e) {
        showDbError(tr("操作失败，请检查数据连接... "), e);
        return;
    }
    m_changed = true;
    logNamed(tr("删除"), tr("资产分类"), sel.code + QLatin1Char(' ') + sel.name,
             selected->childCount() > 0 ? tr("含子分类") : QString());
    // Cleared before the delete so updateImages never touches the freed item.
    if (m_lastImaged == selected)
        m_lastImaged = nullptr;
    // Deleting the item also removes its children from the tree.
    delete selected;
    updateImages();
}

void TFrmTreeCodeMan::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // In picker mode Enter on the tree picks the current category. Elsewhere it is swallowed.
        if (m_mode == PickerMode && m_tree->hasFocus())
            confirmPick();
        return; // no default button: Enter never closes the window otherwise
    }
    QDialog::keyPressEvent(event);
}

bool TFrmTreeCodeMan::eventFilter(QObject *watched, QEvent *event)
{
    // Catches Enter before the tree handles it itself, so in picker mode Enter picks the category
    // even while the tree has focus.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_mode == PickerMode && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            confirmPick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmTreeCodeMan::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus starts on the tree so the keyboard can move through categories at once.
    m_tree->setFocus();
}

// Installs a function that opens this window in picker mode; the prompt calls it with its parent
// and current path and gets the chosen path back.
void installCategoryPicker(TDLGenterCaption &prompt)
{
    prompt.categoryPicker = [](QWidget *parent, const QString &current) {
        return TFrmTreeCodeMan::PickCategory(parent, current);
    };
}

} // namespace toreval
