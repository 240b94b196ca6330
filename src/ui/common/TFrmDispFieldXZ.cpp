/*
 * A modal checklist of a grid's columns. setColumns or setGrid fills one checkable line per
 * column; accept turns the ticks into "1"/"0" entries of m_result in list order, and reject
 * empties it. execFor builds the dialog, places it over its parent, runs it and returns that
 * answer.
 */
#include "TFrmDispFieldXZ.h"

#include "ui/common/DataGrid.h"
#include "ui/common/Placement.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace toreval {

TFrmDispFieldXZ::TFrmDispFieldXZ(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmDispFieldXZ"));
    setWindowTitle(tr("字段列表"));
    setModal(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("CheckListBox1"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setAlternatingRowColors(true);

    m_ok = new QPushButton(tr("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(260, 380);
}

void TFrmDispFieldXZ::setColumns(const QList<GridColumn> &columns)
{
    m_list->clear();
    for (const GridColumn &c : columns) {
        auto *item = new QListWidgetItem(c.captionText(), m_list);
        // Without ItemIsEditable the titles can be ticked and selected but not renamed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(c.fieldName);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TFrmDispFieldXZ::setGrid(const DataGrid *grid)
{
    // A null grid gives an empty list, and OK then returns an empty answer just as cancel does.
    setColumns(grid ? grid->columns() : QList<GridColumn>());
}

int TFrmDispFieldXZ::itemCount() const
{
    return m_list->count();
}

QString TFrmDispFieldXZ::itemText(int i) const
{
    const QListWidgetItem *item = m_list->item(i);
    return item ? item->text() : QString();
}

bool TFrmDispFieldXZ::isChecked(int i) const
{
    const QListWidgetItem *item = m_list->item(i);
    return item && item->checkState() == Qt::Checked;
}

void TFrmDispFieldXZ::setChecked(int i, bool checked)
{
    if (QListWidgetItem *item = m_list->item(i))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmDispFieldXZ::accept()
{
    // Cleared first so a second accept does not append to the old answer; entry i belongs to the
    // i-th column passed to setColumns.
    m_result.clear();
    for (int i = 0; i < m_list->count(); ++i)
        m_result << (isChecked(i) ? QStringLiteral("1") : QStringLiteral("0"));
    QDialog::accept();
}

void TFrmDispFieldXZ::reject()
{
    m_result.clear();
    QDialog::reject();
}

QStringList TFrmDispFieldXZ::execFor(const DataGrid *grid, QWidget *parent)
{
    TFrmDispFieldXZ dlg(parent);
    dlg.setGrid(grid);
    DispFormPos(&dlg, 1);
    // The exec return code is not needed: an empty result already marks a cancel.
    dlg.exec();
    return dlg.result();
}

} // namespace toreval
