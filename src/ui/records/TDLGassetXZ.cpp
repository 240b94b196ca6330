/*
 * Builds and runs the asset picker. It shows three search boxes and a 查询 button above a category
 * tree beside a paged grid, with 新增单位, 确定 and 取消 below. PickAsset creates the dialog, and
 * preparePick loads the tree, makes its root current and runs the first search. resultCode then
 * turns the closing result into a code. Every search goes through RefreshGrid, which builds an
 * AssetFilter from the trimmed box texts and the current tree node and opens AssetStore's list
 * statement in the grid. Arrow and page keys typed in the boxes move the grid's current row, so
 * filtering and choosing need no mouse.
 */
#include "TDLGassetXZ.h"

#include "ui/common/CommandRights.h"
#include "TfrmAssetEdit.h"
#include "core/AssetFilter.h"
#include "db/AssetStore.h"
#include "ui/common/AssetColumns.h"
#include "ui/common/CategoryNode.h"
#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace toreval {

namespace {

QList<GridColumn> pickerColumns()
{
    // Starts from the register's asset columns and only widens the first and third, so
    // assetListColumns must return at least three entries; order and fields stay its own.
    QList<GridColumn> cols = assetListColumns();
    cols[0].width = 170; // category paths
    cols[2].width = 150; // names
    return cols;
}

} // namespace

TDLGassetXZ::TDLGassetXZ(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGassetXZ"));
    setWindowTitle(tr("固定资产选择"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);
    root->setSpacing(6);

    auto *top = new QHBoxLayout;
    // Installing this dialog as event filter on each box is what lets eventFilter see their arrow
    // and page keys; the stretch of 1 shares the row's spare width equally among the three boxes.
    auto addField = [this, top](const QString &caption, const char *name) {
        top->addWidget(new QLabel(caption, this));
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setClearButtonEnabled(true);
        e->installEventFilter(this);
        top->addWidget(e, 1);
        return e;
    };
    edtCode = addField(tr("资产编号："), "edtCode");
    edtName = addField(tr("资产名称："), "edtName");
    edtName->setProperty("imeChinese", true);
    edtSpec = addField(tr("规格型号："), "edtSpec");
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), tr("查询"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    top->addWidget(BitBtn3);
    root->addLayout(top);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setChildrenCollapsible(false);
    tvTree = new QTreeWidget(split);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree->setMinimumWidth(150);
    DBGridEh1 = new DataGrid(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Paints its first page at once; the count and the later pages come off the GUI thread.
    DBGridEh1->model()->setTotalsInBackground(true);
    DBGridEh1->setColumns(pickerColumns());
    DBGridEh1->setFooterVisible(true);
    split->addWidget(tvTree);
    split->addWidget(DBGridEh1);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 620});
    root->addWidget(split, 1);

    auto *bottom = new QHBoxLayout;
    BitBtn4 = new QPushButton(tr("新增单位"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setAutoDefault(false);
    bottom->addWidget(BitBtn4);
    bottom->addStretch(1);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // 确定 is the only default button; the others have autoDefault off, so giving them focus does
    // not move the default role onto them.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    for (QPushButton *b : {BitBtn4, BitBtn1, BitBtn2})
        b->setMinimumWidth(88);
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    root->addLayout(bottom);

    connect(BitBtn3, &QPushButton::clicked, this, &TDLGassetXZ::RefreshGrid);
    for (QLineEdit *e : {edtCode, edtName, edtSpec})
        connect(e, &QLineEdit::textChanged, this, &TDLGassetXZ::RefreshGrid);
    // Typing refreshes on every text change, but a new current tree node alone does not; only a
    // double click on a node, or 查询, reruns the search with it.
    connect(tvTree, &QTreeWidget::itemDoubleClicked, this, &TDLGassetXZ::RefreshGrid);
    connect(tvTree, &QTreeWidget::currentItemChanged, this, &TDLGassetXZ::updateImages);
    // A double click on a row chooses it just as 确定 does; resultCode then reads whichever row is
    // current.
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TDLGassetXZ::BitBtn4Click);
    resize(900, 560);
}

QString TDLGassetXZ::PickAsset(QWidget *parent, const QString &initialCode, const QString &codeText)
{
    // preparePick must run before exec because the tree and first search are set up there, and
    // resultCode reads the grid before this stack object is destroyed.
    TDLGassetXZ dlg(parent);
    DispFormPos(&dlg, 1);
    dlg.preparePick(initialCode, codeText);
    return dlg.resultCode(dlg.exec());
}

void TDLGassetXZ::preparePick(const QString &initialCode, const QString &codeText)
{
    // The answer for every close that picks no row, including 取消 and 确定 on an empty grid.
    m_initial = initialCode;
    {
        // Blocked so the handed-over text does not fire textChanged and search before the tree is
        // loaded; the single RefreshGrid at the end searches with it.
        const QSignalBlocker block(edtCode);
        edtCode->setText(codeText);
    }
    edtCode->setFocus();
    if (TdmData *dm = TdmData::instance(); dm && dm->database())
        dm->LoadCategoryTree(tvTree, tr("资产类型"), QStringLiteral("type"));
    if (QTreeWidgetItem *root = tvTree->topLevelItem(0)) {
        root->setExpanded(true);
        // RefreshGrid needs a current node, so the root is made current first; with no top-level
        // item the grid stays unfilled.
        tvTree->setCurrentItem(root);
    }
    updateImages();
    ApplyImeName(this);
    RefreshGrid();
}

QString TDLGassetXZ::resultCode(int dialogResult) const
{
    // For example, 确定 on an empty result or any 取消 returns m_initial unchanged.
    if (dialogResult == QDialog::Accepted && DBGridEh1->isOpen() && DBGridEh1->rowCount() > 0 &&
        DBGridEh1->currentRow() >= 0)
        return DBGridEh1->currentValue(QStringLiteral("F_code")).toString();
    return m_initial;
}

void TDLGassetXZ::updateImages()
{
    // Root: drive; first-level node with children: open or closed folder;
    // other nodes: file, a marked file when selected.
    QTreeWidgetItem *current = tvTree->currentItem();
    // A std::function so the lambda can call itself for the children; every node is repainted on
    // each change of the current item, depth 0 being a top-level node. A first-level node without
    // children falls to the file icons.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        QStyle::StandardPixmap icon;
        if (depth == 0)
            icon = QStyle::SP_DriveHDIcon;
        else if (depth == 1 && item->childCount() > 0)
            icon = item == current ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon;
        else
            icon = item == current ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon;
        item->setIcon(0, style()->standardIcon(icon));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tvTree->topLevelItemCount(); ++i)
        walk(tvTree->topLevelItem(i), 0);
}

void TDLGassetXZ::RefreshGrid()
{
    // No node, data module or database leaves the grid showing its previous result.
    QTreeWidgetItem *node = tvTree->currentItem();
    TdmData *dm = TdmData::instance();
    if (!node || !dm || !dm->database())
        return;
    AssetFilter filter;
    filter.orderBy = {QStringLiteral("F_code"), QStringLiteral("F_type")};
    // Typed texts are values; quotes, '%' and '_' in them match themselves.
    const QString code = edtCode->text().trimmed();
    if (!code.isEmpty())
        filter.criteria << AssetCriterion{QStringLiteral("F_code"), AssetCriterion::StartsWith, code};
    const QString name = edtName->text().trimmed();
    if (!name.isEmpty())
        filter.criteria << AssetCriterion{QStringLiteral("F_name"), AssetCriterion::Contains, name};
    const QString spec = edtSpec->text().trimmed();
    if (!spec.isEmpty())
        filter.criteria << AssetCriterion{QStringLiteral("F_spec"), AssetCriterion::Contains, spec};
    const tNodeData data = nodeData(node);
    // A node of level 0, such as the root, adds no category condition; deeper nodes restrict the
    // list to the node's likecode path.
    if (data.level > 0)
        filter.categoryPath = data.likecode;
    dm->OpenQuery(AssetStore::listStatement(filter), DBGridEh1);
}

void TDLGassetXZ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A code handed over from the editor is continued where it ends (the dialog would select it).
    if (!edtCode->text().isEmpty())
        QTimer::singleShot(0, edtCode, [this] {
            edtCode->deselect();
            edtCode->end(false);
        });
}

bool TDLGassetXZ::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtCode || watched == edtName || watched == edtSpec)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int rows = DBGridEh1->isOpen() ? DBGridEh1->rowCount() : 0;
        const int step = key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : key == Qt::Key_PageDown ? 10
                         : key == Qt::Key_PageUp ? -10 : 0;
        if (step != 0 && rows > 0) {
            // Clamped to the grid: with 8 rows and row 3 current, Page Down gives 13 and lands on
            // 7, Page Up gives -7 and lands on 0. Returning true keeps the key from the line edit.
            DBGridEh1->setCurrentRow(qBound(0, DBGridEh1->currentRow() + step, rows - 1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDLGassetXZ::BitBtn4Click()
{
    // Adding an asset from the picker needs the right to add one.
    if (!CommandRights::require(201))
        return;
    // The card is a local object opened through ShowEditor in picker and new mode, and it is
    // destroyed when this method returns.
    TfrmAssetEdit card(this);
    DispFormPos(&card, 1);
    card.SetPickerMode();
    card.ShowEditor(TfrmAssetEdit::NewMode);
}

} // namespace toreval
