/*
 * The modal report preview: a scrollable page area that draws each page of a ReportEngine into an
 * image, and a dialog whose toolbar drives it. ReportPageView lays the pages out in one column at
 * a shared zoom. It keeps up to twelve drawn pages in a least-recently-used cache that is emptied
 * when the zoom or the page count changes. It signals the current page, zoom changes, Ctrl+wheel
 * steps and the first data read error. TfrmReportPreview keeps its page and zoom boxes in step
 * with those signals, searches page texts with find-next, prints through PrintDialogService and
 * saves through the engine's export functions, the last only for operators holding the export
 * right.
 */
#include "ui/reports/TfrmReportPreview.h"
#include "ui/common/DbErrorMessage.h"

#include "reports/ReportEngine.h"
#include "ui/common/CommandRights.h"
#include "ui/common/MessageService.h"
#include "ui/reports/PrintDialogService.h"
#include "ui/reports/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <iterator>

namespace toreval {

namespace {

// Enforced twice: the save button is hidden, and saveAs checks the right again.
constexpr int ExportRight = 301; // 导出
constexpr int kGap = 14;          // px between pages and around them
// Beyond this many, the least recently drawn page is dropped from the cache first.
constexpr int kCachedPages = 12;  // pages kept drawn
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Zoom steps for zoomBy. Beyond either end, the zoom moves by a factor of 1.25 instead, up to
// kMaxZoom or down to kMinZoom.
const double kSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

double screenDpi()
{
    // A fixed 96 dots per inch, by which every millimetre-to-pixel conversion here is scaled. The
    // device pixel ratio is applied separately in pageImage.
    return 96.0;
}

// Restores the cursor when a long piece of work ends, however it ends.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The page area

ReportPageView::ReportPageView(ReportEngine &engine, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::StrongFocus);
    // The viewport's grey window colour is the background between and around the pages.
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport()->setPalette(pal);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void ReportPageView::setPageCount(int count)
{
    // At least one page, so the clamps to m_pageCount - 1 elsewhere never go below zero.
    m_pageCount = qMax(1, count);
    // Images drawn for the old report no longer apply, so the cache is emptied before the layout
    // is recomputed.
    clearCache();
    updateScrollBars();
    updateCurrentPage();
}

void ReportPageView::clearCache()
{
    m_cache.clear();
    m_cacheOrder.clear();
    viewport()->update();
}

double ReportPageView::zoom() const
{
    // Example at FitWidth: a page 210 mm wide is about 794 px at 96 dpi. A viewport 822 px wide
    // leaves 794 px after the two gaps, which gives a zoom of about 1.0.
    const QSizeF mm = m_engine.pageSizeMm();
    const double wPx = mm.width() / 25.4 * screenDpi();
    const double hPx = mm.height() / 25.4 * screenDpi();
    // At least 50 px each way, so a tiny or not yet shown viewport still yields a positive zoom.
    const double availW = qMax(50, viewport()->width() - 2 * kGap);
    const double availH = qMax(50, viewport()->height() - 2 * kGap);
    switch (m_mode) {
    case FitWidth:
        return qBound(kMinZoom, availW / wPx, kMaxZoom);
    case FitPage:
        return qBound(kMinZoom, qMin(availW / wPx, availH / hPx), kMaxZoom);
    case Fixed:
        break;
    }
    return m_factor;
}

void ReportPageView::setZoom(ZoomMode mode, double factor)
{
    // Taken before the scroll bars change, because shrinking their range can scroll the view, and
    // scrollContentsBy then recomputes m_current.
    const int keep = m_current;
    m_mode = mode;
    // The factor is clamped and stored even in the fit modes, where zoom() ignores it.
    m_factor = qBound(kMinZoom, factor, kMaxZoom);
    updateScrollBars();
    showPage(keep);
    viewport()->update();
    emit zoomChanged();
}

QSizeF ReportPageView::pageSizePx() const
{
    const QSizeF mm = m_engine.pageSizeMm();
    const double z = zoom();
    return QSizeF(mm.width() / 25.4 * screenDpi() * z, mm.height() / 25.4 * screenDpi() * z);
}

int ReportPageView::pageTop(int page) const
{
    // Each page sits below a kGap, and the rounded page height is used so the layout matches the
    // painted pixels. Example: pages 500 px high put page 2 at 14 + 2 × 514 = 1042.
    return kGap + page * (qRound(pageSizePx().height()) + kGap);
}

void ReportPageView::updateScrollBars()
{
    const QSizeF page = pageSizePx();
    // The top of the page one past the last gives the total content height, including the bottom
    // gap.
    const int contentH = pageTop(m_pageCount);
    const int contentW = qRound(page.width()) + 2 * kGap;
    // The range is reduced by one viewport, so the last page's bottom can just reach the
    // viewport's bottom edge.
    verticalScrollBar()->setRange(0, qMax(0, contentH - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, qMax(0, contentW - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ReportPageView::updateCurrentPage()
{
    // The page that holds the middle of the upper third of the view.
    const int probe = verticalScrollBar()->value() + viewport()->height() / 3;
    const int stride = qRound(pageSizePx().height()) + kGap;
    // Half a gap is subtracted to match showPage, which scrolls to half a gap above a page top.
    // Example: with a stride of 514, a scroll of 1000 and a 600 px view, the probe is 1200 and the
    // page is (1200 - 7) / 514 = 2.
    const int page = qBound(0, stride > 0 ? (probe - kGap / 2) / stride : 0, m_pageCount - 1);
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::showPage(int page)
{
    page = qBound(0, page, m_pageCount - 1);
    // Half a gap above the page top leaves a thin strip of background showing. setValue clamps to
    // the range, so the last pages may not reach the top.
    verticalScrollBar()->setValue(pageTop(page) - kGap / 2);
    // Set explicitly because setValue may not move the bar, when the value is the same or is
    // clamped, and then no scroll updates the page.
    if (m_current != page) {
        m_current = page;
        emit currentPageChanged(page);
    }
    viewport()->update();
}

void ReportPageView::showRect(int page, const QRectF &mm)
{
    page = qBound(0, page, m_pageCount - 1);
    const double pxPerMm = screenDpi() / 25.4 * zoom();
    const int top = pageTop(page) + qRound(mm.top() * pxPerMm);
    const int bottom = pageTop(page) + qRound(mm.bottom() * pxPerMm);
    QScrollBar *v = verticalScrollBar();
    // Scrolls only when the rectangle is not wholly in view, and then puts its top a third of the
    // way down the viewport.
    if (top < v->value() || bottom > v->value() + viewport()->height())
        v->setValue(qMax(0, top - viewport()->height() / 3));
    const int left = qRound(mm.left() * pxPerMm);
    QScrollBar *h = horizontalScrollBar();
    // Horizontally, the hit is brought into view with a 40 px margin on its left.
    if (left < h->value() || left > h->value() + viewport()->width() - 40)
        h->setValue(qMax(0, left - 40));
    if (m_current != page) {
        m_current = page;
        emit currentPageChanged(page);
    }
    viewport()->update();
}

void ReportPageView::setHighlights(int page, const QList<QRectF> &rects, int current)
{
    m_highlightPage = page;
    m_highlights = rects;
    m_highlightCurrent = current;
    viewport()->update();
}

QImage ReportPageView::pageImage(int page)
{
    const double z = zoom();
    // Images are valid for one zoom only, so any change of zoom discards the whole cache before
    // the lookup.
    if (!qFuzzyCompare(z, m_cacheZoom)) {
        m_cache.clear();
        m_cacheOrder.clear();
        m_cacheZoom = z;
    }
    auto it = m_cache.constFind(page);
    if (it != m_cache.constEnd()) {
        // A hit moves the page to the back of m_cacheOrder, which keeps the least recently used
        // page at the front.
        m_cacheOrder.removeOne(page);
        m_cacheOrder.append(page);
        return it.value();
    }
    // Drawn at exactly the size the page takes on the screen, so that it is never scaled.
    const double dpr = devicePixelRatioF();
    const QSizeF size = pageSizePx();
    // The size is first rounded to whole screen pixels, as paintEvent does, then scaled by the
    // device pixel ratio. It is at least 1 px each way, so the image is never null.
    QImage image(qMax(1, qRound(qRound(size.width()) * dpr)), qMax(1, qRound(qRound(size.height()) * dpr)),
                 QImage::Format_RGB32);
    // The image's resolution is 96 dpi ÷ 0.0254 m per inch × zoom × ratio; for example, zoom 1
    // with ratio 2 gives about 7559.
    const int dotsPerMeter = qRound(screenDpi() / 0.0254 * z * dpr);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        m_engine.renderPage(painter, page);
    }
    // Checked after each render because read errors show up while the engine draws rows.
    // m_readFailed makes the signal fire once per view.
    if (!m_readFailed && !m_engine.readError().isEmpty()) {
        m_readFailed = true;
        emit readFailed(m_engine.readError());
    }
    // Set so that the cached image paints at its logical size on high-density screens.
    image.setDevicePixelRatio(dpr);
    ++m_rendered;
    m_cache.insert(page, image);
    m_cacheOrder.append(page);
    while (m_cacheOrder.size() > kCachedPages)
        m_cache.remove(m_cacheOrder.takeFirst());
    return image;
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QSizeF size = pageSizePx();
    const int w = qRound(size.width());
    const int h = qRound(size.height());
    const int contentW = w + 2 * kGap;
    // Centres the page when the content is narrower than the viewport; otherwise the page starts
    // one gap in, shifted by the horizontal scroll.
    const int x0 = (contentW < viewport()->width() ? (viewport()->width() - w) / 2 : kGap) - horizontalScrollBar()->value();
    const int scrollY = verticalScrollBar()->value();
    const int stride = h + kGap;
    // The first page that may be visible, clamped to the pages; qMax guards against a zero stride.
    const int first = qBound(0, (scrollY - kGap) / qMax(1, stride), m_pageCount - 1);
    const double pxPerMm = screenDpi() / 25.4 * zoom();
    for (int page = first; page < m_pageCount; ++page) {
        const int y = pageTop(page) - scrollY;
        // A page below the viewport ends the loop, and pages above it are skipped.
        if (y > viewport()->height())
            break;
        if (y + h < 0)
            continue;
        const QRect target(x0, y, w, h);
        // A dark copy offset by 3 px makes the drop shadow.
        p.fillRect(target.translated(3, 3), QColor(60, 60, 60));
        // pageImage draws the page only when it is not cached, so painting drives rendering, and
        // read errors first surface here.
        const QImage image = pageImage(page);
        p.drawImage(target.topLeft(), image);
        p.setPen(QColor(40, 40, 40));
        p.drawRect(target.adjusted(0, 0, -1, -1));
        if (page == m_highlightPage) {
            for (int i = 0; i < m_highlights.size(); ++i) {
                const QRectF &r = m_highlights.at(i);
                // Hit rectangles are in millimetres from the page's top left, and they scale with
                // the same pixels per millimetre as the page.
                const QRectF px(target.left() + r.left() * pxPerMm, target.top() + r.top() * pxPerMm,
                                r.width() * pxPerMm, r.height() * pxPerMm);
                // The current hit gets an orange fill and a 2 px border; the others are yellow
                // with a 1 px border.
                const bool current = i == m_highlightCurrent;
                p.fillRect(px, current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
                p.setPen(QPen(current ? QColor(230, 100, 0) : QColor(200, 170, 0), current ? 2 : 1));
                p.drawRect(px);
            }
        }
    }
}

void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int keep = m_current;
    updateScrollBars();
    // In the fit modes a resize changes the zoom, so the kept page is shown again and the zoom box
    // is refreshed. A fixed zoom only gets new scroll ranges.
    if (m_mode != Fixed) {
        showPage(keep);
        emit zoomChanged();
    }
}

void ReportPageView::scrollContentsBy(int, int)
{
    // Every scroll recomputes the current page, so the page box follows the view.
    updateCurrentPage();
    viewport()->update();
}

void ReportPageView::wheelEvent(QWheelEvent *event)
{
    // Ctrl+wheel reports a single zoom step up or down, whatever the size of the delta. The window
    // applies it through zoomBy.
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0)
            emit zoomStep(delta > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ReportPageView::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    // PageUp and PageDown move by whole pages rather than by a viewport; showPage clamps at the
    // ends.
    case Qt::Key_PageUp:
        showPage(m_current - 1);
        return;
    case Qt::Key_PageDown:
        showPage(m_current + 1);
        return;
    case Qt::Key_Home:
        // Without Ctrl, Home and End fall through to the scroll area's default handling.
        if (ctrl) {
            showPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            showPage(m_pageCount - 1);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// The window

TfrmReportPreview::TfrmReportPreview(ReportEngine &engine, const QString &caption, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("TfrmReportPreview"));
    // A caption, when given, is appended to the translated title.
    setWindowTitle(caption.isEmpty() ? tr("报表预览") : tr("报表预览 - %1").arg(caption));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    buildUi();
    {
        BusyCursor busy;
        // This needs m_view, so it must follow buildUi. The page count comes from the engine under
        // the busy cursor.
        m_view->setPageCount(m_engine.pageCount());
    }
    // The page and zoom controls are filled once here; after that, the view's signals keep them in
    // step.
    updatePageControls();
    updateZoomBox();
    if (const QScreen *screen = QApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Ninety percent of the primary screen's free area, capped at 1200 × 900.
        resize(qMin(1200, avail.width() * 9 / 10), qMin(900, avail.height() * 9 / 10));
    } else {
        resize(1000, 800);
    }
    m_view->setFocus();
}

void TfrmReportPreview::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbPreview"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_toolBar);

    const auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };

    actPrint = m_toolBar->addAction(icon(QStyle::SP_DialogSaveButton), tr("打印"));
    actPrint->setObjectName(QStringLiteral("actPrint"));
    // The theme's print icon replaces the first icon, with the computer icon as the fallback when
    // the theme has none.
    actPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), icon(QStyle::SP_ComputerIcon)));
    actPrint->setShortcut(QKeySequence::Print);
    actPrint->setToolTip(tr("打印 (Ctrl+P)"));
    connect(actPrint, &QAction::triggered, this, &TfrmReportPreview::printReport);

    btnSave = new QToolButton(m_toolBar);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setText(tr("保存"));
    btnSave->setIcon(icon(QStyle::SP_DialogSaveButton));
    btnSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnSave->setPopupMode(QToolButton::InstantPopup);
    auto *saveMenu = new QMenu(btnSave);
    const QList<QPair<QString, QString>> formats{
        {QStringLiteral("pdf"), tr("PDF 文件...")},         {QStringLiteral("png"), tr("PNG 图片...")},
        {QStringLiteral("jpg"), tr("JPEG 图片...")},        {QStringLiteral("csv"), tr("CSV 文件（分号分隔）...")},
        {QStringLiteral("xlsx"), tr("Excel 工作簿...")},    {QStringLiteral("html"), tr("HTML 网页...")},
    };
    for (const auto &[suffix, text] : formats) {
        QAction *a = saveMenu->addAction(text);
        a->setObjectName(QStringLiteral("actSave_") + suffix);
        // Copied into a plain QString so the lambda can capture it by value.
        const QString s = suffix;
        connect(a, &QAction::triggered, this, [this, s] { saveAs(s); });
        // Also added to the dialog, so a shortcut set on an action works while the menu is closed
        // and even when the button is hidden.
        addAction(a);
    }
    // The standard Save key goes to the PDF entry.
    saveMenu->actions().first()->setShortcut(QKeySequence::Save);
    btnSave->setMenu(saveMenu);
    // Saving the report to a file is an export: only an operator holding 导出 sees it.
    m_toolBar->addWidget(btnSave)->setVisible(CommandRights::allowed(ExportRight));
    m_toolBar->addSeparator();

    actFirst = m_toolBar->addAction(icon(QStyle::SP_MediaSkipBackward), tr("首页"));
    actFirst->setObjectName(QStringLiteral("actFirst"));
    actPrior = m_toolBar->addAction(icon(QStyle::SP_MediaSeekBackward), tr("上页"));
    actPrior->setObjectName(QStringLiteral("actPrior"));
    spnPage = new QSpinBox(m_toolBar);
    spnPage->setObjectName(QStringLiteral("spnPage"));
    spnPage->setMinimum(1);
    // Without keyboard tracking, the page changes only when typing ends, not at each digit.
    spnPage->setKeyboardTracking(false);
    spnPage->setAlignment(Qt::AlignRight);
    spnPage->setMinimumWidth(70);
    m_toolBar->addWidget(spnPage);
    lblPages = new QLabel(m_toolBar);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    lblPages->setContentsMargins(4, 0, 6, 0);
    m_toolBar->addWidget(lblPages);
    actNext = m_toolBar->addAction(icon(QStyle::SP_MediaSeekForward), tr("下页"));
    actNext->setObjectName(QStringLiteral("actNext"));
    actLast = m_toolBar->addAction(icon(QStyle::SP_MediaSkipForward), tr("末页"));
    actLast->setObjectName(QStringLiteral("actLast"));
    for (QAction *a : {actFirst, actPrior, actNext, actLast})
        a->setToolTip(a->text());
    actFirst->setToolTip(tr("首页 (Ctrl+Home)"));
    actPrior->setToolTip(tr("上页 (PgUp)"));
    actNext->setToolTip(tr("下页 (PgDn)"));
    actLast->setToolTip(tr("末页 (Ctrl+End)"));
    connect(actFirst, &QAction::triggered, this, &TfrmReportPreview::firstPage);
    connect(actPrior, &QAction::triggered, this, &TfrmReportPreview::priorPage);
    connect(actNext, &QAction::triggered, this, &TfrmReportPreview::nextPage);
    connect(actLast, &QAction::triggered, this, &TfrmReportPreview::lastPage);
    // Skips the jump when the box already shows the view's page, so re-entering the same number
    // does not scroll the view back to the page top.
    connect(spnPage, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_view->currentPage())
            m_view->showPage(v - 1);
    });
    m_toolBar->addSeparator();

    actZoomOut = m_toolBar->addAction(tr("缩小"));
    actZoomOut->setObjectName(QStringLiteral("actZoomOut"));
    actZoomOut->setShortcut(QKeySequence::ZoomOut);
    actZoomOut->setToolTip(tr("缩小 (Ctrl+-)"));
    cbbZoom = new QComboBox(m_toolBar);
    cbbZoom->setObjectName(QStringLiteral("cbbZoom"));
    cbbZoom->setEditable(true);
    // Typed entries are not added to the list; applyZoomText reads them instead.
    cbbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbbZoom->addItems({tr("适合宽度"), tr("适合页面"), QStringLiteral("50%"), QStringLiteral("75%"),
                       QStringLiteral("100%"), QStringLiteral("125%"), QStringLiteral("150%"),
                       QStringLiteral("200%"), QStringLiteral("300%"), QStringLiteral("400%")});
    cbbZoom->setMinimumWidth(100);
    m_toolBar->addWidget(cbbZoom);
    actZoomIn = m_toolBar->addAction(tr("放大"));
    actZoomIn->setObjectName(QStringLiteral("actZoomIn"));
    actZoomIn->setShortcut(QKeySequence::ZoomIn);
    actZoomIn->setToolTip(tr("放大 (Ctrl++)"));
    connect(actZoomIn, &QAction::triggered, this, [this] { zoomBy(1); });
    connect(actZoomOut, &QAction::triggered, this, [this] { zoomBy(-1); });
    // textActivated fires both for picks from the list and for Enter in the editable field.
    connect(cbbZoom, &QComboBox::textActivated, this, &TfrmReportPreview::applyZoomText);
    m_toolBar->addSeparator();

    auto *findLabel = new QLabel(tr("查找："), m_toolBar);
    findLabel->setContentsMargins(4, 0, 2, 0);
    m_toolBar->addWidget(findLabel);
    edtFind = new QLineEdit(m_toolBar);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setClearButtonEnabled(true);
    edtFind->setPlaceholderText(tr("输入要查找的文字"));
    edtFind->setMinimumWidth(150);
    edtFind->setMaximumWidth(220);
    m_toolBar->addWidget(edtFind);
    findLabel->setBuddy(edtFind);
    actFind = m_toolBar->addAction(icon(QStyle::SP_FileDialogContentsView), tr("查找下一个"));
    actFind->setObjectName(QStringLiteral("actFind"));
    actFind->setShortcut(QKeySequence::FindNext);
    actFind->setToolTip(tr("查找下一个 (F3)"));
    connect(actFind, &QAction::triggered, this, [this] { findNext(edtFind->text()); });
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { findNext(edtFind->text()); });
    // Any edit resets the search, so the next find starts again from the page in view.
    connect(edtFind, &QLineEdit::textChanged, this, &TfrmReportPreview::onFindTextChanged);
    // A dialog-level action, so the Find key focuses the field from anywhere in the window.
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        edtFind->setFocus();
        edtFind->selectAll();
    });
    addAction(focusFind);
    m_toolBar->addSeparator();

    actClose = m_toolBar->addAction(icon(QStyle::SP_DialogCloseButton), tr("关闭"));
    actClose->setObjectName(QStringLiteral("actClose"));
    connect(actClose, &QAction::triggered, this, &QDialog::reject);

    m_view = new ReportPageView(m_engine, this);
    layout->addWidget(m_view, 1);
    connect(m_view, &ReportPageView::currentPageChanged, this, &TfrmReportPreview::updatePageControls);
    connect(m_view, &ReportPageView::zoomChanged, this, &TfrmReportPreview::updateZoomBox);
    connect(m_view, &ReportPageView::zoomStep, this, &TfrmReportPreview::zoomBy);
    // Drawn while painting: the message waits until the paint is over.
    connect(
        m_view, &ReportPageView::readFailed, this,
        [this](const QString &error) {
            lblStatus->setText(tr("部分数据读取失败，报表不完整"));
            // The status line keeps the warning after the message box closes.
            showDbError(tr("读取报表数据失败，报表中的部分行显示为空，不能打印或保存。"), error);
        },
        Qt::QueuedConnection);

    // The status line sits below the page area; find, print, save and read errors write to it.
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(lblStatus);
}

int TfrmReportPreview::pageCount() const
{
    return m_view->pageCount();
}

int TfrmReportPreview::currentPage() const
{
    return m_view->currentPage();
}

QString TfrmReportPreview::statusText() const
{
    return lblStatus->text();
}

void TfrmReportPreview::updatePageControls()
{
    const int count = m_view->pageCount();
    const int page = m_view->currentPage();
    {
        // Blocks valueChanged, so setting the box does not call showPage and scroll the view back
        // to a page top.
        const QSignalBlocker block(spnPage);
        spnPage->setMaximum(count);
        spnPage->setValue(page + 1);
    }
    lblPages->setText(tr("/ %1 页").arg(count));
    // The navigation actions disable at the ends; a single page disables all four.
    actFirst->setEnabled(page > 0);
    actPrior->setEnabled(page > 0);
    actNext->setEnabled(page < count - 1);
    actLast->setEnabled(page < count - 1);
}

void TfrmReportPreview::updateZoomBox()
{
    const QSignalBlocker block(cbbZoom);
    switch (m_view->zoomMode()) {
    case ReportPageView::FitWidth:
        // Indexes 0 and 1 are the two fit entries added in buildUi.
        cbbZoom->setCurrentIndex(0);
        break;
    case ReportPageView::FitPage:
        cbbZoom->setCurrentIndex(1);
        break;
    case ReportPageView::Fixed:
        // A fixed zoom shows its percentage as edit text, for example 1.25 as 125%, whether or not
        // that value is in the list.
        cbbZoom->setEditText(QStringLiteral("%1%").arg(qRound(m_view->zoom() * 100)));
        break;
    }
}

void TfrmReportPreview::applyZoomText(const QString &text)
{
    // The fit entries are compared with their translated texts, from the same tr() calls that
    // filled the box.
    if (text == tr("适合宽度")) {
        m_view->setZoom(ReportPageView::FitWidth);
        return;
    }
    if (text == tr("适合页面")) {
        m_view->setZoom(ReportPageView::FitPage);
        return;
    }
    // Accepts "150", "150%" or " 150 % ". For example, "150%" becomes a zoom of 1.5, which setZoom
    // then clamps to 0.1..8.
    QString digits = text.trimmed();
    if (digits.endsWith(QLatin1Char('%')))
        digits.chop(1);
    bool ok = false;
    const double percent = digits.trimmed().toDouble(&ok);
    if (!ok || percent <= 0) {
        updateZoomBox(); // an unreadable entry shows the zoom in force again
        return;
    }
    m_view->setZoom(ReportPageView::Fixed, percent / 100.0);
}

void TfrmReportPreview::zoomBy(int steps)
{
    // Only the sign of steps counts. Up takes the first step above the zoom, so 1.1 goes to 1.25;
    // at or above 4.0 it multiplies by 1.25 instead, so 4.0 goes to 5.0, capped at 8. Down mirrors
    // this: 1.1 goes to 1.0, and at or below 0.25 it divides, so 0.25 goes to 0.2. The 1e-6 slack
    // keeps a zoom sitting on a step from choosing that same step.
    const double now = m_view->zoom();
    double next = now;
    if (steps > 0) {
        next = kMaxZoom;
        for (double s : kSteps) {
            if (s > now + 1e-6) {
                next = s;
                break;
            }
        }
        if (now >= kSteps[std::size(kSteps) - 1] - 1e-6)
            next = qMin(kMaxZoom, now * 1.25);
    } else {
        next = kMinZoom;
        for (double s : kSteps) {
            if (s < now - 1e-6)
                next = s;
        }
        if (now <= kSteps[0] + 1e-6)
            next = qMax(kMinZoom, now / 1.25);
    }
    m_view->setZoom(ReportPageView::Fixed, next);
}

void TfrmReportPreview::firstPage()
{
    m_view->showPage(0);
}

void TfrmReportPreview::priorPage()
{
    // showPage clamps, so Prior on the first page and Next on the last leave the view where it is.
    m_view->showPage(m_view->currentPage() - 1);
}

void TfrmReportPreview::nextPage()
{
    m_view->showPage(m_view->currentPage() + 1);
}

void TfrmReportPreview::lastPage()
{
    m_view->showPage(m_view->pageCount() - 1);
}

void TfrmReportPreview::onFindTextChanged()
{
    m_findText.clear();
    m_findPage = -1;
    m_findIndex = -1;
    m_view->setHighlights(-1, {}, -1);
    lblStatus->clear();
}

bool TfrmReportPreview::findNext(const QString &rawText)
{
    // Blank or whitespace-only text finds nothing and changes nothing.
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return false;
    // A new text restarts from the page in view, while the same text continues after the last hit.
    if (text != m_findText) {
        m_findText = text;
        m_findPage = -1;
        m_findIndex = -1;
    }
    const int count = m_view->pageCount();
    // Start after the last hit, or at the page in sight.
    int page = m_findPage >= 0 ? m_findPage : m_view->currentPage();
    int after = m_findPage >= 0 ? m_findIndex : -1;
    BusyCursor busy;
    // Up to count + 1 pages are read, so a search that starts partway through a page wraps round
    // and rechecks that page's earlier texts.
    for (int visited = 0; visited <= count; ++visited) {
        const QList<ReportPageText> texts = m_engine.pageTexts(page);
        QList<QRectF> hits;
        QList<int> hitIndexes;
        for (int i = 0; i < texts.size(); ++i) {
            // Matching is a case-insensitive substring test on each text item, and every hit on
            // the page is highlighted.
            if (texts.at(i).text.contains(text, Qt::CaseInsensitive)) {
                hits << texts.at(i).rect;
                hitIndexes << i;
            }
        }
        for (int h = 0; h < hitIndexes.size(); ++h) {
            // The first hit past the last index is the next one. For example, with hits at items 3
            // and 8 and a last hit of 3, item 8 is picked; with a last hit of 8, the search moves
            // on to the next page.
            if (hitIndexes.at(h) > after) {
                m_findPage = page;
                m_findIndex = hitIndexes.at(h);
                m_view->setHighlights(page, hits, h);
                m_view->showRect(page, hits.at(h));
                lblStatus->setText(tr("第 %1 页找到“%2”（本页 %3 处）").arg(page + 1).arg(text).arg(hits.size()));
                return true;
            }
        }
        // Wraps from the last page to the first, and each later page is searched from its first
        // text.
        page = (page + 1) % count;
        after = -1;
    }
    // When nothing is found, the highlights are cleared but m_findPage is kept, so the next press
    // searches again from that position.
    m_view->setHighlights(-1, {}, -1);
    lblStatus->setText(tr("未找到“%1”").arg(text));
    return false;
}

void TfrmReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // The printer starts from the report's own page layout, which the dialog may then change.
    printer.setPageLayout(m_engine.report().page.pageLayout());
    // The dialog gets the engine's page count for its range. A cancel prints nothing and leaves
    // the status as it was.
    if (!PrintDialogService::instance().choosePrinter(this, printer, m_engine.pageCount()))
        return;
    QString error;
    bool ok = false;
    {
        BusyCursor busy;
        // The busy cursor's scope closes before any error message appears.
        ok = m_engine.print(printer, &error);
    }
    if (!ok) {
        ShowMess(tr("打印失败：%1").arg(error), MsgError);
        return;
    }
    lblStatus->setText(tr("已送往打印机"));
}

void TfrmReportPreview::saveAs(const QString &suffix)
{
    // Checked again here because the save actions are also added to the dialog, so their shortcuts
    // work while the button is hidden.
    if (!CommandRights::require(ExportRight))
        return;
    QString filter;
    if (suffix == QLatin1String("pdf"))
        filter = tr("PDF 文件 (*.pdf)");
    else if (suffix == QLatin1String("png"))
        filter = tr("PNG 图片 (*.png)");
    else if (suffix == QLatin1String("jpg"))
        filter = tr("JPEG 图片 (*.jpg *.jpeg)");
    else if (suffix == QLatin1String("csv"))
        filter = tr("CSV 文件 (*.csv)");
    else if (suffix == QLatin1String("xlsx"))
        filter = tr("Excel 工作簿 (*.xlsx)");
    else
        filter = tr("HTML 网页 (*.html *.htm)");
    // The default name is the report title, else the template file's base name, else a fixed word.
    // Characters not allowed in Windows file names become underscores, so "A/B: list" becomes
    // "A_B_ list".
    QString base = m_engine.report().title.trimmed();
    if (base.isEmpty())
        base = QFileInfo(m_engine.fileName()).completeBaseName();
    if (base.isEmpty())
        base = tr("报表");
    base.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog starts in the user's documents folder.
    QString file = FileDialogService::instance().saveFile(this, tr("保存报表"),
                                                          QDir(folder).filePath(base + QLatin1Char('.') + suffix), filter);
    if (file.isEmpty())
        return;
    const QString given = QFileInfo(file).suffix().toLower();
    // A missing or different suffix gets the chosen one appended: with PDF, "report" becomes
    // "report.pdf" and "report.txt" becomes "report.txt.pdf". ".jpeg" and ".htm" are accepted as
    // they are.
    const bool matches = given == suffix || (suffix == QLatin1String("jpg") && given == QLatin1String("jpeg"))
        || (suffix == QLatin1String("html") && given == QLatin1String("htm"));
    if (!matches)
        file += QLatin1Char('.') + suffix;
    QString error;
    if (!saveTo(file, &error)) {
        ShowMess(tr("保存报表失败：%1").arg(error), MsgError);
        return;
    }
    lblStatus->setText(tr("已保存到 %1").arg(QDir::toNativeSeparators(file)));
}

bool TfrmReportPreview::saveTo(const QString &fileName, QString *error)
{
    // The export is chosen by the file's own suffix, not by the menu entry, so saveTo can be
    // called directly with any supported name.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    BusyCursor busy;
    if (suffix == QLatin1String("pdf"))
        return m_engine.exportPdf(fileName, error);
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        const QFileInfo info(fileName);
        // Image exports get the path without its suffix as a base, and their format name comes
        // from the suffix.
        const QString base = info.dir().filePath(info.completeBaseName());
        return m_engine.exportImages(base, suffix == QLatin1String("png") ? "PNG" : "JPEG", 150, error);
    }
    if (suffix == QLatin1String("csv"))
        return m_engine.exportCsv(fileName, error);
    if (suffix == QLatin1String("xlsx"))
        return m_engine.exportXlsx(fileName, error);
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return m_engine.exportHtml(fileName, error);
    // An unknown suffix fails, with a message naming it when the caller asked for one.
    if (error)
        *error = tr("不支持的文件类型“%1”").arg(suffix);
    return false;
}

// ---------------------------------------------------------------------------------------------

void PreviewReport(QWidget *parent, ReportEngine &engine, const QString &caption)
{
    // The dialog is modal and is destroyed on return; the engine stays the caller's.
    TfrmReportPreview preview(engine, caption, parent);
    preview.exec();
}

} // namespace toreval
