/*
 * Shows a report one page at a time as an image rendered by the engine at the screen's DPI, inside
 * a scroll area. The 1-based spin box and the previous and next buttons all route through
 * showPage. showPage clamps the 0-based index, renders that page and writes the page number back
 * into the spin box with its signals blocked. The engine is held by reference, so it must outlive
 * the dialog.
 */
#include "ui/reportdesigner/DesignPreviewDialog.h"

#include "reports/ReportEngine.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace toreval {

DesignPreviewDialog::DesignPreviewDialog(ReportEngine &engine, const QString &caption, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("DesignPreviewDialog"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout;
    auto *previous = new QPushButton(tr("上一页"), this);
    previous->setObjectName(QStringLiteral("btnPreviousPage"));
    auto *next = new QPushButton(tr("下一页"), this);
    next->setObjectName(QStringLiteral("btnNextPage"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    m_pageCountLabel = new QLabel(this);
    bar->addWidget(previous);
    bar->addWidget(new QLabel(tr("第"), this));
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCountLabel);
    bar->addWidget(next);
    bar->addStretch();
    layout->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("lblPageImage"));
    m_scroll->setWidget(m_image);
    layout->addWidget(m_scroll, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A page count of zero still yields one page, so the range 1..1 is valid and page 0 is
    // rendered.
    m_pages = qMax(1, m_engine.pageCount());
    m_pageBox->setRange(1, m_pages);
    m_pageCountLabel->setText(tr("页，共 %1 页").arg(m_pages));
    // The spin box counts from 1, the engine from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    connect(previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    showPage(0);
    resize(900, 760);
}

void DesignPreviewDialog::showPage(int page)
{
    // Out-of-range requests are clamped, e.g. with 5 pages, next on page index 4 asks for 5 and
    // stays at 4.
    m_page = qBound(0, page, m_pages - 1);
    const QImage image = m_engine.renderPageImage(m_page, logicalDpiX());
    m_image->setPixmap(QPixmap::fromImage(image));
    m_image->resize(image.size());
    // Without the blocker, setValue would fire valueChanged and call showPage again.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setValue(m_page + 1);
}

} // namespace toreval
