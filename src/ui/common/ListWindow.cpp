/*
 * Builds the common list dialog from a Setup: the ListToolBar on top, a filter panel, a splitter
 * holding the DataGrid, and a status bar of text panels. The navigation buttons move the grid
 * through the tool bar's helpers, and Exit rejects the dialog. The grid's save-layout action is
 * rerouted to a confirmation before the layout is stored. One lower-cased layout key is shared by
 * the grid and by layout loading and saving. A count panel chosen through showRowCount() is
 * refreshed whenever the model's totals change.
 */
#include "ListWindow.h"

#include "ui/common/DataGrid.h"
#include "ui/common/GridModel.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/common/WindowKeys.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace toreval {

ListWindow::ListWindow(const Setup &setup, QWidget *parent)
    : QDialog(parent), m_layoutKey(setup.layoutKey.toLower()) // layouts are kept under lower-case keys
{
    if (!setup.objectName.isEmpty())
        setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_toolBar = new ListToolBar(this, setup.deleteCaption);
    root->addWidget(m_toolBar);

    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("pnlFilter"));
    root->addWidget(m_filterPanel);

    m_body = new QSplitter(Qt::Horizontal, this);
    m_body->setChildrenCollapsible(false);
    DBGridEh1 = new DataGrid(m_body);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setLayoutKey(m_layoutKey);
    DBGridEh1->setFooterVisible(true);
    // "保存当前设置" asks first.
    disconnect(DBGridEh1->saveLayoutAction(), &QAction::triggered, DBGridEh1, nullptr);
    connect(DBGridEh1->saveLayoutAction(), &QAction::triggered, this, &ListWindow::saveLayoutAsked);
    m_body->addWidget(DBGridEh1);
    root->addWidget(m_body, 1);
    // The first page paints at once; the count, the sums and the pages further on are read off
    // the GUI thread (a window over its connection's work tables turns this off).
    DBGridEh1->model()->setTotalsInBackground(true);
    // Acts only after showRowCount() has chosen a panel; it then reprints the count with the same
    // prefix when background totals arrive.
    connect(DBGridEh1->model(), &GridModel::totalsChanged, this, [this] {
        if (m_countPanel >= 0)
            showRowCount(m_countPanel, m_countPrefix);
    });

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // One label per width, named by index; the last one is a right-aligned permanent widget, so
    // with widths {200, 120} panel 1 sits at the right.
    for (int i = 0; i < setup.panelWidths.size(); ++i) {
        auto *panel = new QLabel(status);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        panel->setMinimumWidth(setup.panelWidths[i]);
        if (i == setup.panelWidths.size() - 1) {
            panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            status->addPermanentWidget(panel);
        } else {
            status->addWidget(panel);
        }
        m_panels << panel;
    }
    root->addWidget(status);

    connect(m_toolBar->tbFirst, &QAction::triggered, this, &ListWindow::tbFirstClick);
    connect(m_toolBar->tbPrior, &QAction::triggered, this, &ListWindow::tbPriorClick);
    connect(m_toolBar->tbNext, &QAction::triggered, this, &ListWindow::tbNextClick);
    connect(m_toolBar->tbLast, &QAction::triggered, this, &ListWindow::tbLastClick);
    connect(m_toolBar->tbExit, &QAction::triggered, this, &QDialog::reject);
}

QString ListWindow::panelText(int panel) const
{
    // Out-of-range panel numbers read as empty here and are ignored by setPanelText().
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

void ListWindow::setPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < m_panels.size())
        m_panels[panel]->setText(text);
}

void ListWindow::showRowCount(int panel, const QString &prefix)
{
    // Remembers panel and prefix for later refreshes. While totals are still counted the panel
    // shows a counting note, and a closed grid shows 0.
    m_countPanel = panel;
    m_countPrefix = prefix;
    if (DBGridEh1->isOpen() && DBGridEh1->model()->totalsPending())
        setPanelText(panel, prefix + tr("正在计数…"));
    else
        setPanelText(panel, prefix + QString::number(DBGridEh1->isOpen() ? DBGridEh1->rowCount() : 0));
}

void ListWindow::setSideWidget(QWidget *side)
{
    // The side widget goes left of the grid; only the grid takes extra width.
    m_body->insertWidget(0, side);
    m_body->setStretchFactor(0, 0);
    m_body->setStretchFactor(1, 1);
}

void ListWindow::loadGridLayout()
{
    TdmData *dm = TdmData::instance();
    // Skipped when there is no data module or it has no database.
    if (dm && dm->database())
        dm->LoadGridLayout(DBGridEh1, m_layoutKey);
}

bool ListWindow::listEmpty() const
{
    // A closed grid counts as empty.
    return !DBGridEh1->isOpen() || DBGridEh1->rowCount() == 0;
}

void ListWindow::tbFirstClick()
{
    m_toolBar->first(DBGridEh1);
}

void ListWindow::tbPriorClick()
{
    m_toolBar->prior(DBGridEh1);
}

void ListWindow::tbNextClick()
{
    m_toolBar->next(DBGridEh1);
}

void ListWindow::tbLastClick()
{
    m_toolBar->last(DBGridEh1);
}

void ListWindow::showEvent(QShowEvent *event)
{
    // The filter boxes are laid out by the derived window after this base is built.
    PassKeysToWindow(m_filterPanel, ListNavigationKeys());
    QDialog::showEvent(event);
}

void ListWindow::saveLayoutAsked()
{
    // Any answer but Yes leaves the stored layout unchanged; Yes stores it under the same key
    // loadGridLayout() reads.
    if (ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) != AnswerYes)
        return;
    if (TdmData *dm = TdmData::instance())
        dm->SaveGridLayout(DBGridEh1, m_layoutKey);
}

} // namespace toreval
