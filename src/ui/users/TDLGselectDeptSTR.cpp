/*
 * A modal checklist of the departments in the "usedept" code list. Execute() builds the dialog,
 * load() fills it and pre-ticks the departments found in the given list text, and on "确定"
 * selectedText() turns the ticks back into list text through DeptScope. The items wrap left to
 * right into two columns. layoutColumns() recomputes the cell width after each load and whenever
 * the event filter sees the viewport resize.
 */
#include "TDLGselectDeptSTR.h"
#include "ui/common/DbErrorMessage.h"

#include "core/DeptScope.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "db/CodeListStore.h"
#include "ui/common/StoreAccess.h"
#include "ui/common/TdmData.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QVBoxLayout>

namespace toreval {

TDLGselectDeptSTR::TDLGselectDeptSTR(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGselectDeptSTR"));
    setWindowTitle(tr("部门选择"));
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(tr("请从以下列表中勾选所需项目："), this));
    clbDept = new QListWidget(this);
    clbDept->setObjectName(QStringLiteral("clbDept"));
    // Two columns: the items flow row by row, each half the list's width.
    clbDept->setFlow(QListView::LeftToRight);
    clbDept->setWrapping(true);
    clbDept->setResizeMode(QListView::Adjust);
    clbDept->setUniformItemSizes(true);
    clbDept->setMinimumSize(300, 220);
    // Watching the viewport rather than the list itself gives its exact inner width on every
    // resize.
    clbDept->viewport()->installEventFilter(this);
    root->addWidget(clbDept, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(tr("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(tr("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 300);
}

bool TDLGselectDeptSTR::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == clbDept->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    // The event is passed on, so the viewport still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void TDLGselectDeptSTR::layoutColumns()
{
    // The list keeps room for its scroll bar when it lays out wrapped rows.
    const int bar = clbDept->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, clbDept);
    // Each cell takes half of what remains after the scroll bar and a 4-pixel margin, but never
    // less than 60. For example, a 300-pixel viewport with a 16-pixel bar gives (300 - 16 - 4) / 2
    // = 140.
    const int w = qMax(60, (clbDept->viewport()->width() - bar - 4) / 2);
    const int h = clbDept->fontMetrics().height() + 8;
    clbDept->setGridSize(QSize(w, h));
}

bool TDLGselectDeptSTR::load(const QString &given)
{
    // Clearing first lets load() be called again without duplicating items.
    clbDept->clear();
    QStringList names;
    try {
        // Without a database connection the name list stays empty and ends in the no-items message
        // below.
        if (Database *db = openDatabase()) {
            for (const QString &name : CodeListStore(*db).names(QStringLiteral("usedept")))
                if (!name.trimmed().isEmpty())
                    names << name;
        }
    } catch (const DbError &e) {
        // After a database error the names list is empty, so the no-items message follows as well,
        // and load() returns false.
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
    if (names.isEmpty()) {
        ShowMess(tr("没有项目选择！"), MsgInformation);
        return false;
    }
    // A department is ticked when its name occurs anywhere in the given text
    // (full-width commas read as commas), or is one of the names it lists.
    QString text = given;
    text.replace(QStringLiteral("，"), QStringLiteral(","));
    // Wrapping the text in commas puts a separator at both ends. The test below is a plain
    // substring search, so a name wrapped in quotes, such as 财务 in "'财务','行政'", is ticked.
    text = QStringLiteral(",") + text + QStringLiteral(",");
    const QStringList listed = DeptScope::parseDeptList(given);
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, clbDept);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        const bool ticked = text.contains(name) || listed.contains(name);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Cell sizes are set only once the items exist.
    layoutColumns();
    return true;
}

QString TDLGselectDeptSTR::selectedText() const
{
    QStringList ticked;
    for (int i = 0; i < clbDept->count(); ++i)
        if (clbDept->item(i)->checkState() == Qt::Checked)
            ticked << clbDept->item(i)->text();
    return DeptScope::formatDeptList(ticked);
}

QString TDLGselectDeptSTR::Execute(QWidget *parent, const QString &given, const QString &caption)
{
    TDLGselectDeptSTR dlg(parent);
    // An empty caption keeps the default title set in the constructor.
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    // With nothing to choose from, the dialog is never shown and the caller's text comes back
    // unchanged.
    if (!dlg.load(given))
        return given;
    DispFormPos(&dlg, 1);
    if (dlg.exec() != QDialog::Accepted)
        return given;
    return dlg.selectedText();
}

} // namespace toreval
