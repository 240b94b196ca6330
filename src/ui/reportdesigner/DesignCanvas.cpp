/*
 * Draws a report's sheet, bands and objects in pixels and turns mouse, key, wheel and drop input
 * into edits on a DesignDocument. layoutOf stacks one Slot per band (a caption strip, then the
 * band's area) down the sheet, and relayout and resizeEvent cache the result in m_slots and
 * m_page; all hit tests and painting read that cache. During a move, resize or band-height drag,
 * the edits go to a private copy of the report (m_live), and shown() hands that copy to layout and
 * painting. Only finishDrag passes the outcome to the document, in one call per drag. The
 * document's reportChanged signal leads to relayout and repaint, while selectionChanged only
 * repaints.
 */
#include "ui/reportdesigner/DesignCanvas.h"

#include "reports/ReportBarcode.h"
#include "ui/reportdesigner/DesignDocument.h"
#include "ui/reportdesigner/DesignTexts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <QWheelEvent>

#include <cmath>

namespace toreval {

namespace {

// Also the least left offset of the sheet when the widget is narrower than it; sizeHint adds this
// on both sides.
constexpr double kPad = 24;        // px of grey around the sheet
constexpr double kCaption = 18;    // px, the strip with a band's name
constexpr double kHandle = 7;      // px, side of a handle square
constexpr double kGrip = 4;        // px either side of a band's lower edge that resize it
// Measured as the Manhattan length of the mouse's travel from the press; below it a press ends as
// a click (Pending, or a Create with no size).
constexpr double kDragStart = 3;   // px the mouse must travel before a press becomes a drag
// Applied left and right only, scaled by pixelsPerMm in paintObject.
constexpr double kTextPadding = 0.5; // mm inside a text's frame, as printed

const QColor kSelection(0x1f, 0x6f, 0xd0);

// Rounds to the nearest multiple of step, e.g. roundTo(7.3, 2.5) = round(2.92) * 2.5 = 7.5.
double roundTo(double value, double step)
{
    return std::round(value / step) * step;
}

// Handles are squares centred on the point; hit tests enlarge them by 1 px on each side.
QRectF handleBox(const QPointF &centre)
{
    return QRectF(centre.x() - kHandle / 2, centre.y() - kHandle / 2, kHandle, kHandle);
}

// A line keeps its start point as the geometry's top-left and its end as the bottom-right, so its
// width or height can be negative; callers therefore leave lines unnormalized.
bool isLine(const ReportObject &o)
{
    return o.kind == ReportObject::Line;
}

} // namespace

// Mouse tracking lets updateCursor run while no button is held. WA_OpaquePaintEvent holds because
// paintEvent fills the whole widget first. The closing relayout fills m_slots before the first
// paint or hit test.
DesignCanvas::DesignCanvas(DesignDocument *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("pbDesignPage"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A report change can alter band heights, band order or page size, so the slots must be
    // rebuilt before repainting.
    connect(m_document, &DesignDocument::reportChanged, this, [this] {
        relayout();
        update();
    });
    connect(m_document, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    relayout();
}

// ---------------------------------------------------------------------------------------------
// Geometry

double DesignCanvas::pixelsPerMm() const
{
    // For example, zoom 1 at 96 dpi gives 96 / 25.4, about 3.78 px per mm.
    return m_zoom * logicalDpiX() / 25.4;
}

// The sheet's width is taken at zoom 1, and both pads plus 8 px more are kept free. Example: a 210
// mm sheet at 96 dpi is about 793.7 px, so a 1000 px width gives (1000 - 48 - 8) / 793.7, about
// 1.19.
double DesignCanvas::zoomToFitWidth(int width) const
{
    const double sheet = m_document->report().page.sheetSize().width() * logicalDpiX() / 25.4;
    return qBound(0.25, (width - 2 * kPad - 8) / sheet, 4.0);
}

void DesignCanvas::setZoom(double zoom)
{
    // Same range as zoomToFitWidth; since zoom is never 0, qFuzzyCompare can tell when nothing
    // changes.
    zoom = qBound(0.25, zoom, 4.0);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    relayout();
    update();
}

// A kind of 0 or more is the ReportObject::Kind the next press or Enter will create; -1 is the
// selection tool.
void DesignCanvas::setTool(int kind)
{
    m_tool = kind;
    setCursor(kind >= 0 ? Qt::CrossCursor : Qt::ArrowCursor);
}

// While a drag is live, layout, hit tests and painting all see the dragged copy instead of the
// document's report.
const Report &DesignCanvas::shown() const
{
    return m_liveOn ? m_live : m_document->report();
}

// The sheet is centred when the widget is wider than it, else kept kPad from the left. Each band
// gets a kCaption strip, then its area, below the previous one. fullArea spans the printable
// width, and area spans design::bandWidth, which paintBand compares with fullArea to draw repeated
// columns. Example at 3.78 px/mm with a 10 mm top margin: the first caption starts at 24 + 37.8 =
// 61.8, and a 20 mm band puts the next caption at 61.8 + 18 + 75.6 = 155.4.
QList<DesignCanvas::Slot> DesignCanvas::layoutOf(const Report &report, QRectF *page) const
{
    const double ppm = pixelsPerMm();
    const QSizeF sheet = report.page.sheetSize();
    const QRectF printable = report.page.printableRect();
    const double pageWidth = sheet.width() * ppm;
    const double left = qMax(kPad, (width() - pageWidth) / 2);
    const double top = kPad;

    QList<Slot> result;
    double y = top + printable.top() * ppm;
    for (const ReportBand &b : report.bands) {
        Slot s;
        s.bandId = b.id;
        const double x = left + printable.left() * ppm;
        s.caption = QRectF(x, y, printable.width() * ppm, kCaption);
        s.fullArea = QRectF(x, y + kCaption, printable.width() * ppm, b.height * ppm);
        s.area = QRectF(x, y + kCaption, design::bandWidth(report, b) * ppm, b.height * ppm);
        y += kCaption + b.height * ppm;
        result.append(s);
    }
    // The sheet grows when the bands and their captions need more room than it has.
    const double height = qMax(sheet.height() * ppm, y - top + report.page.marginBottom * ppm);
    *page = QRectF(left, top, pageWidth, height);
    return result;
}

// The minimum size lets an enclosing scroll area scroll to the whole sheet; it is set only when it
// differs.
void DesignCanvas::relayout()
{
    m_slots = layoutOf(shown(), &m_page);
    const QSize wanted = sizeHint();
    if (minimumSize() != wanted)
        setMinimumSize(wanted);
}

QSize DesignCanvas::sizeHint() const
{
    return QSize(qCeil(m_page.width() + 2 * kPad), qCeil(m_page.height() + 2 * kPad));
}

// Only the sheet's left offset depends on the widget width, so the slots are rebuilt but the
// minimum size stays as it is.
void DesignCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_slots = layoutOf(shown(), &m_page);
}

// Returns a pointer into m_slots, good until the next relayout or resize.
const DesignCanvas::Slot *DesignCanvas::slotOf(int bandId) const
{
    for (const Slot &s : m_slots) {
        if (s.bandId == bandId)
            return &s;
    }
    return nullptr;
}

QRectF DesignCanvas::bandRect(int bandId) const
{
    const Slot *s = slotOf(bandId);
    return s ? s->area : QRectF();
}

QRectF DesignCanvas::bandCaptionRect(int bandId) const
{
    const Slot *s = slotOf(bandId);
    return s ? s->caption : QRectF();
}

// Geometry is in mm from the top-left of the band's area. The result is not normalized, so a line
// keeps its direction.
QRectF DesignCanvas::objectRectIn(const Slot &slot, const ReportObject &o) const
{
    const double ppm = pixelsPerMm();
    const QRectF &g = o.geometry;
    return QRectF(slot.area.left() + g.x() * ppm, slot.area.top() + g.y() * ppm, g.width() * ppm,
                  g.height() * ppm);
}

// Gives an empty rect when the object is not in a band that has a slot.
QRectF DesignCanvas::objectRect(int objectId) const
{
    const Report &r = shown();
    const ReportBand *band = r.bandOfObject(objectId);
    const Slot *slot = band ? slotOf(band->id) : nullptr;
    if (!slot)
        return QRectF();
    return objectRectIn(*slot, *r.object(objectId)).normalized();
}

QPointF DesignCanvas::handlePosition(int objectId, Handle handle) const
{
    const Report &r = shown();
    const ReportBand *band = r.bandOfObject(objectId);
    const Slot *slot = band ? slotOf(band->id) : nullptr;
    if (!slot)
        return QPointF();
    const ReportObject &o = *r.object(objectId);
    const QRectF raw = objectRectIn(*slot, o);
    // A line has just two handles, its start and end points, taken from the unnormalized rect.
    if (isLine(o))
        return handle == HandleTopLeft ? raw.topLeft() : raw.bottomRight();
    const QRectF rc = raw.normalized();
    switch (handle) {
    case HandleTopLeft: return rc.topLeft();
    case HandleTop: return QPointF(rc.center().x(), rc.top());
    case HandleTopRight: return rc.topRight();
    case HandleRight: return QPointF(rc.right(), rc.center().y());
    case HandleBottomRight: return rc.bottomRight();
    case HandleBottom: return QPointF(rc.center().x(), rc.bottom());
    case HandleBottomLeft: return rc.bottomLeft();
    case HandleLeft: return QPointF(rc.left(), rc.center().y());
    case HandleNone: break;
    }
    return QPointF();
}

// Captions count as part of their band; 0 stands for no band.
int DesignCanvas::bandAt(const QPointF &pos) const
{
    for (const Slot &s : m_slots) {
        if (s.caption.contains(pos) || s.fullArea.contains(pos))
            return s.bandId;
    }
    return 0;
}

// The result can be negative or lie past the band's size when pos is outside the area.
QPointF DesignCanvas::toMm(int bandId, const QPointF &pos) const
{
    const Slot *s = slotOf(bandId);
    if (!s)
        return QPointF();
    const double ppm = pixelsPerMm();
    return QPointF((pos.x() - s->area.left()) / ppm, (pos.y() - s->area.top()) / ppm);
}

// Holding Alt turns the grid off for this call and rounds to 0.01 mm instead. With a 2.5 mm grid,
// 7.3 becomes 7.5, but 7.30 with Alt.
double DesignCanvas::snap(double mm) const
{
    const bool on = m_snap && !(QApplication::keyboardModifiers() & Qt::AltModifier);
    return on ? roundTo(mm, m_grid) : roundTo(mm, 0.01);
}

int DesignCanvas::objectAt(const QPointF &pos) const
{
    const Report &r = shown();
    // Bands later in the list and objects later in a band lie on top.
    for (int i = int(m_slots.size()) - 1; i >= 0; --i) {
        const ReportBand *band = r.band(m_slots.at(i).bandId);
        if (!band)
            continue;
        for (int j = int(band->objects.size()) - 1; j >= 0; --j) {
            const ReportObject &o = band->objects.at(j);
            const QRectF rc = objectRectIn(m_slots.at(i), o);
            // Distance from pos to the segment: t is the projection onto the line, clamped to its
            // ends. Example: a line from (0,0) to (100,0) and pos (50,3) give t = 0.5 and a
            // distance of 3, within kGrip. A zero-length line gives t = 0, which measures to its
            // start.
            if (isLine(o)) {
                const QLineF line(rc.topLeft(), rc.bottomRight());
                const QPointF d = line.p2() - line.p1();
                const double len2 = d.x() * d.x() + d.y() * d.y();
                double t = len2 > 0 ? QPointF::dotProduct(pos - line.p1(), d) / len2 : 0;
                t = qBound(0.0, t, 1.0);
                if (QLineF(pos, line.p1() + t * d).length() <= kGrip)
                    return o.id;
            } else if (rc.normalized().adjusted(-1, -1, 1, 1).contains(pos)) {
                return o.id;
            }
        }
    }
    return 0;
}

// Handles exist only for a single selection, the same rule paintSelection uses when it draws them.
DesignCanvas::Handle DesignCanvas::handleAt(const QPointF &pos) const
{
    const QList<int> &sel = m_document->selectedObjects();
    if (sel.size() != 1)
        return HandleNone;
    const ReportObject *o = shown().object(sel.first());
    if (!o)
        return HandleNone;
    const QList<Handle> handles = isLine(*o)
        ? QList<Handle>{HandleTopLeft, HandleBottomRight}
        : QList<Handle>{HandleTopLeft, HandleTop, HandleTopRight, HandleRight,
                        HandleBottomRight, HandleBottom, HandleBottomLeft, HandleLeft};
    for (Handle h : handles) {
        if (handleBox(handlePosition(o->id, h)).adjusted(-1, -1, 1, 1).contains(pos))
            return h;
    }
    return HandleNone;
}

// Hits within kGrip px above or below the lower edge of the band's full area; the first slot that
// matches wins.
int DesignCanvas::bandEdgeAt(const QPointF &pos) const
{
    for (const Slot &s : m_slots) {
        if (pos.x() >= s.fullArea.left() && pos.x() <= s.fullArea.right()
            && std::abs(pos.y() - s.fullArea.bottom()) <= kGrip)
            return s.bandId;
    }
    return 0;
}

// Order of precedence: handle, band edge, object, none, the same order in which mousePressEvent
// tests them.
void DesignCanvas::updateCursor(const QPointF &pos)
{
    if (m_tool >= 0) {
        setCursor(Qt::CrossCursor);
        return;
    }
    switch (handleAt(pos)) {
    case HandleTopLeft:
    case HandleBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        return;
    case HandleTopRight:
    case HandleBottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        return;
    case HandleTop:
    case HandleBottom:
        setCursor(Qt::SizeVerCursor);
        return;
    case HandleLeft:
    case HandleRight:
        setCursor(Qt::SizeHorCursor);
        return;
    case HandleNone:
        break;
    }
    if (bandEdgeAt(pos))
        setCursor(Qt::SplitVCursor);
    else if (objectAt(pos))
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    // Taking focus here makes later arrow, Delete and Escape keys reach the canvas.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->position();
    m_pressPos = m_currentPos = pos;
    m_drag = Drag::None;

    // With a creation tool, a press inside a band starts Create, and a press outside cancels the
    // tool.
    if (m_tool >= 0) {
        m_dragBand = bandAt(pos);
        if (m_dragBand) {
            m_drag = Drag::Create;
        } else {
            m_tool = -1;
            emit toolFinished();
        }
        return;
    }

    // Resize keeps only the selected object's starting geometry, read from the document rather
    // than from the live copy.
    const Handle handle = handleAt(pos);
    if (handle != HandleNone) {
        m_drag = Drag::Resize;
        m_handle = handle;
        m_primary = m_document->selectedObjects().first();
        m_startGeometry = {{m_primary, m_document->report().object(m_primary)->geometry}};
        return;
    }
    // Band-edge drags start from the committed height; the live copy is made on the first move.
    if (const int edge = bandEdgeAt(pos)) {
        m_document->selectBand(edge);
        m_drag = Drag::BandHeight;
        m_dragBand = edge;
        m_startHeight = m_document->report().band(edge)->height;
        return;
    }
    // Shift or Ctrl toggles the object in the selection; when that removes it, no drag starts. A
    // plain press on an unselected object selects it alone, while one on a selected object keeps
    // the selection so that all of it can be moved.
    if (const int id = objectAt(pos)) {
        const bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        QList<int> sel = m_document->selectedObjects();
        if (toggle) {
            if (sel.contains(id))
                sel.removeAll(id);
            else
                sel.append(id);
            m_document->selectObjects(sel);
            if (!sel.contains(id))
                return;
        } else if (!sel.contains(id)) {
            m_document->selectObject(id);
        }
        m_drag = Drag::Pending;
        m_primary = id;
        m_startGeometry.clear();
        // Every selected object's starting geometry is noted, since a move shifts all of them by
        // the same amount.
        for (int s : m_document->selectedObjects())
            m_startGeometry.insert(s, m_document->report().object(s)->geometry);
        return;
    }
    // A press on empty space selects the band under it, or clears the selection, and starts a
    // rubber band.
    if (const int band = bandAt(pos))
        m_document->selectBand(band);
    else
        m_document->clearSelection();
    m_drag = Drag::Rubber;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_drag == Drag::None) {
        updateCursor(pos);
        return;
    }
    updateDrag(pos, event->modifiers());
}

// delta is measured from the press, not from the last move, so each call recomputes positions from
// the starting geometry and snapping does not build up errors.
void DesignCanvas::updateDrag(const QPointF &pos, Qt::KeyboardModifiers modifiers)
{
    m_currentPos = pos;
    const QPointF delta = pos - m_pressPos;
    const bool travelled = delta.manhattanLength() >= kDragStart;
    const double ppm = pixelsPerMm();
    const double dx = delta.x() / ppm;
    const double dy = delta.y() / ppm;

    switch (m_drag) {
    case Drag::None:
        return;
    // A press on an object becomes a move only after kDragStart px of travel, so a click never
    // moves anything.
    case Drag::Pending:
        if (!travelled)
            return;
        m_drag = Drag::Move;
        [[fallthrough]];
    case Drag::Move: {
        // The document's report is copied once per drag; later moves change only this copy.
        if (!m_liveOn) {
            m_live = m_document->report();
            m_liveOn = true;
        }
        // The object under the mouse snaps; the others keep their distance to it.
        const QRectF primary = m_startGeometry.value(m_primary);
        // Example with a 2.5 mm grid: the primary object at x 10 and dx 3.1 give snap(13.1) =
        // 12.5, so sx = 2.5, and another object at x 11.2 goes to 13.7, off the grid.
        const double sx = snap(primary.x() + dx) - primary.x();
        const double sy = snap(primary.y() + dy) - primary.y();
        for (auto it = m_startGeometry.begin(); it != m_startGeometry.end(); ++it) {
            if (ReportObject *o = m_live.object(it.key()))
                o->geometry = it.value().translated(sx, sy);
        }
        break;
    }
    case Drag::Resize: {
        if (!m_liveOn) {
            m_live = m_document->report();
            m_liveOn = true;
        }
        ReportObject *o = m_live.object(m_primary);
        if (!o)
            return;
        const QRectF start = m_startGeometry.value(m_primary);
        if (isLine(*o)) {
            QPointF p1 = start.topLeft(), p2 = start.bottomRight();
            // The dragged end is snapped while the other end stays where it was.
            QPointF &moved = m_handle == HandleTopLeft ? p1 : p2;
            const QPointF &fixed = m_handle == HandleTopLeft ? p2 : p1;
            moved = QPointF(snap(moved.x() + dx), snap(moved.y() + dy));
            if (modifiers & Qt::ShiftModifier) {
                // Shift keeps the line level or upright.
                if (std::abs(moved.x() - fixed.x()) >= std::abs(moved.y() - fixed.y()))
                    moved.setY(fixed.y());
                else
                    moved.setX(fixed.x());
            }
            o->geometry = QRectF(p1, QSizeF(p2.x() - p1.x(), p2.y() - p1.y()));
        } else {
            const QRectF rc = start.normalized();
            double l = rc.left(), t = rc.top(), r = rc.right(), b = rc.bottom();
            // Each handle moves only its own edges. qMin and qMax keep an edge from crossing the
            // opposite one, so dragging past it leaves a width or height of 0.
            if (m_handle == HandleTopLeft || m_handle == HandleLeft || m_handle == HandleBottomLeft)
                l = qMin(snap(l + dx), r);
            if (m_handle == HandleTopRight || m_handle == HandleRight || m_handle == HandleBottomRight)
                r = qMax(snap(r + dx), l);
            if (m_handle == HandleTopLeft || m_handle == HandleTop || m_handle == HandleTopRight)
                t = qMin(snap(t + dy), b);
            if (m_handle == HandleBottomLeft || m_handle == HandleBottom || m_handle == HandleBottomRight)
                b = qMax(snap(b + dy), t);
            o->geometry = QRectF(l, t, r - l, b - t);
        }
        break;
    }
    case Drag::BandHeight: {
        if (!m_liveOn) {
            m_live = m_document->report();
            m_liveOn = true;
        }
        if (ReportBand *b = m_live.band(m_dragBand))
            b->height = qMax(1.0, snap(m_startHeight + dy));
        break;
    }
    // Rubber and Create change nothing here; the repaint below draws their outline at
    // m_currentPos.
    case Drag::Rubber:
    case Drag::Create:
        break;
    }
    // A height change moves the slots of later bands, so the layout is rebuilt on each step.
    relayout();
    update();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // One last update applies the release position even when no move event came after the last
    // motion.
    updateDrag(event->position(), event->modifiers());
    finishDrag(event->position());
}

void DesignCanvas::finishDrag(const QPointF &pos)
{
    // State is reset before the document is called, because its signals lead to relayout and
    // paint, which must see the committed report through shown().
    const Drag drag = m_drag;
    m_drag = Drag::None;
    const Report live = m_live;
    const bool wasLive = m_liveOn;
    m_liveOn = false;
    const bool travelled = (pos - m_pressPos).manhattanLength() >= kDragStart;

    switch (drag) {
    case Drag::None:
        break;
    // Uses the modifiers held at release, so Shift or Ctrl keeps the selection the press built.
    case Drag::Pending:
        // A plain click on one of several selected objects selects it alone.
        if (m_document->selectedObjects().size() > 1
            && !(QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            m_document->selectObject(m_primary);
        break;
    case Drag::Move: {
        if (!wasLive)
            break;
        QHash<int, QRectF> geometries;
        QHash<int, int> bands;
        const double ppm = pixelsPerMm();
        // Each object is tested at its starting pixel rect shifted by the raw, unsnapped mouse
        // travel. The point 1 px inside its top-left decides the band under it.
        for (auto it = m_startGeometry.begin(); it != m_startGeometry.end(); ++it) {
            const ReportObject *o = live.object(it.key());
            const ReportBand *from = live.bandOfObject(it.key());
            if (!o || !from)
                continue;
            QRectF g = o->geometry;
            // An object whose top edge now lies in another band moves into that band, placed
            // on the grid of that band.
            const Slot *slot = slotOf(from->id);
            ReportObject start = *o;
            start.geometry = it.value();
            const QRectF px = objectRectIn(*slot, start).normalized().translated(pos - m_pressPos);
            const int to = bandAt(QPointF(px.left() + 1, px.top() + 1));
            if (to && to != from->id) {
                const Slot *target = slotOf(to);
                // The new top is snapped in the target band's own mm and kept at 0 or more. Adding
                // g.top() - g.normalized().top() keeps a line's direction: a line with start y 20
                // and height -5 has an offset of 5, so a new top of 3 puts its start at y 8 and it
                // spans 3 to 8.
                const double top = qMax(0.0, snap((px.top() - target->area.top()) / ppm));
                g.moveTop(top + (g.top() - g.normalized().top()));
                bands.insert(it.key(), to);
            }
            geometries.insert(it.key(), g);
        }
        // All moved objects go to the document in one call; only those that changed band are
        // listed in bands.
        m_document->placeObjects(geometries, bands, tr("移动对象"));
        break;
    }
    case Drag::Resize:
        // Only the object under the handle changes in a resize.
        if (wasLive && live.object(m_primary))
            m_document->placeObjects({{m_primary, live.object(m_primary)->geometry}}, {}, tr("改变大小"));
        break;
    case Drag::BandHeight:
        if (wasLive && live.band(m_dragBand))
            m_document->setBandHeight(m_dragBand, live.band(m_dragBand)->height);
        break;
    // A rubber band shorter than kDragStart only keeps the selection the press made.
    case Drag::Rubber: {
        if (!travelled)
            break;
        const QRectF area = QRectF(m_pressPos, pos).normalized();
        QList<int> picked;
        for (const Slot &s : m_slots) {
            const ReportBand *band = m_document->report().band(s.bandId);
            for (const ReportObject &o : band->objects) {
                QRectF rc = objectRectIn(s, o).normalized();
                // Zero-width or zero-height rects, such as level lines, grow by half a pixel so
                // that they can still intersect the area.
                if (rc.width() < 1 || rc.height() < 1)
                    rc.adjust(-0.5, -0.5, 0.5, 0.5);
                if (area.intersects(rc))
                    picked.append(o.id);
            }
        }
        // An empty pick leaves the selection as the press left it: the band under the press, or
        // none.
        if (!picked.isEmpty())
            m_document->selectObjects(picked);
        break;
    }
    case Drag::Create: {
        const int band = m_dragBand;
        const auto kind = static_cast<ReportObject::Kind>(m_tool);
        QPointF a = toMm(band, m_pressPos);
        a = QPointF(snap(a.x()), snap(a.y()));
        std::optional<QSizeF> size;
        // A click passes no size to insertObject. A drag gives a line its signed size from press
        // to release, while other kinds are normalized so that a is their top-left corner.
        if (travelled) {
            QPointF b = toMm(band, pos);
            b = QPointF(snap(b.x()), snap(b.y()));
            if (kind == ReportObject::Line) {
                size = QSizeF(b.x() - a.x(), b.y() - a.y());
            } else {
                const QRectF rc = QRectF(a, b).normalized();
                a = rc.topLeft();
                size = rc.size();
            }
        }
        // The tool is reset before insertObject, so the document's signals see the selection tool
        // again.
        m_tool = -1;
        setCursor(Qt::ArrowCursor);
        m_document->insertObject(kind, band, a, size);
        emit toolFinished();
        break;
    }
    }
    m_startGeometry.clear();
    relayout();
    update();
    updateCursor(pos);
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on any object kind selects it alone and asks for its text to be edited.
    if (event->button() == Qt::LeftButton && m_tool < 0) {
        if (const int id = objectAt(event->position())) {
            m_document->selectObject(id);
            emit editTextRequested(id);
            return;
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void DesignCanvas::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch is 120 units; smaller deltas give 0 steps through integer division and are
        // dropped. Accepting the event keeps an enclosing scroll area from scrolling as well.
        const int steps = event->angleDelta().y() / 120;
        if (steps)
            emit zoomStepRequested(steps);
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void DesignCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const QPointF pos = event->pos();
    // A right click on an object that is already selected keeps a multiple selection for the menu.
    if (const int id = objectAt(pos)) {
        if (!m_document->isSelected(id))
            m_document->selectObject(id);
    } else if (const int band = bandAt(pos)) {
        m_document->selectBand(band);
    }
    emit contextMenuRequested(event->globalPos());
}

// ---------------------------------------------------------------------------------------------
// Keys

void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    // Arrows step by the grid, or by 0.1 mm with Ctrl; with Shift they resize instead of moving.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool fine = mods & Qt::ControlModifier;
    const bool resize = mods & Qt::ShiftModifier;
    const double step = fine ? 0.1 : m_grid;
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Delete:
        m_document->deleteSelection();
        return;
    // Escape undoes one thing at a time: a drag in progress (the live copy is dropped and the
    // document is left untouched), then the tool, then the selection. Otherwise the event is
    // ignored so that the parent can handle it.
    case Qt::Key_Escape:
        if (m_drag != Drag::None) {
            m_drag = Drag::None;
            m_liveOn = false;
            relayout();
            update();
            return;
        }
        if (m_tool >= 0) {
            setTool(-1);
            emit toolFinished();
            return;
        }
        if (!m_document->selectedObjects().isEmpty() || m_document->selectedBand()) {
            m_document->clearSelection();
            return;
        }
        event->ignore();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with a tool places the new object at (0,0) of the document's target band, with no
        // size; with no target band it only ends the tool.
        if (m_tool >= 0) {
            // The keyboard's way to place an object: in the current band, at its top-left.
            const int band = m_document->targetBand();
            const auto kind = static_cast<ReportObject::Kind>(m_tool);
            setTool(-1);
            if (band)
                m_document->insertObject(kind, band, QPointF(0, 0));
            emit toolFinished();
            return;
        }
        if (m_document->selectedObjects().size() == 1) {
            emit editTextRequested(m_document->selectedObjects().first());
            return;
        }
        event->ignore();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // With no objects selected, only Shift with Up or Down acts, changing the selected band's
    // height by the step.
    if (!m_document->selectedObjects().isEmpty()) {
        if (resize)
            m_document->resizeSelection(dx, dy);
        else
            m_document->moveSelection(dx, dy);
    } else if (const int band = m_document->selectedBand(); band && resize && dy != 0) {
        m_document->setBandHeight(band, m_document->report().band(band)->height + dy);
    }
}

// Returning true keeps the focus on the canvas, so Tab never leaves it while the report has bands.
bool DesignCanvas::focusNextPrevChild(bool next)
{
    // Tab walks through the bands and their objects instead of leaving the page.
    if (m_document->report().bands.isEmpty())
        return QWidget::focusNextPrevChild(next);
    cycleSelection(next);
    return true;
}

// The current item is the last one that matches: the selected band, or the last selected object.
void DesignCanvas::cycleSelection(bool forward)
{
    // Every band, followed by its objects, in the order they are drawn.
    QList<QPair<int, bool>> items; // id, is a band
    for (const ReportBand &b : m_document->report().bands) {
        items.append({b.id, true});
        for (const ReportObject &o : b.objects)
            items.append({o.id, false});
    }
    int current = -1;
    for (int i = 0; i < items.size(); ++i) {
        const auto &[id, band] = items.at(i);
        if ((band && id == m_document->selectedBand())
            || (!band && !m_document->selectedObjects().isEmpty() && id == m_document->selectedObjects().last()))
            current = i;
    }
    const int n = int(items.size());
    // Walks with wrap-around: with 5 items, 4 forward gives 0; with no current item, backward
    // starts at 4. n is at least 1, since focusNextPrevChild calls this only when bands exist.
    const int next = current < 0 ? (forward ? 0 : n - 1) : (current + (forward ? 1 : -1) + n) % n;
    if (items.at(next).second)
        m_document->selectBand(items.at(next).first);
    else
        m_document->selectObject(items.at(next).first);
}

// ---------------------------------------------------------------------------------------------
// Fields dropped from the field list

void DesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Entry is accepted for any field or text; dragMoveEvent then accepts only over a band.
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(QLatin1String(design::kFieldMimeType)) || mime->hasText())
        event->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (bandAt(event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignCanvas::dropEvent(QDropEvent *event)
{
    const int band = bandAt(event->position());
    const QMimeData *mime = event->mimeData();
    QString expression, source;
    // A field drag carries the expression and its source; plain text gives only the expression,
    // with an empty source.
    if (mime->hasFormat(QLatin1String(design::kFieldMimeType))) {
        expression = QString::fromUtf8(mime->data(QLatin1String(design::kFieldMimeType)));
        source = QString::fromUtf8(mime->data(QLatin1String(design::kSourceMimeType)));
    } else {
        expression = mime->text();
    }
    if (!band || expression.isEmpty()) {
        event->ignore();
        return;
    }
    QPointF at = toMm(band, event->position());
    // The drop point is snapped and kept at 0 or more in the band's mm.
    at = QPointF(qMax(0.0, snap(at.x())), qMax(0.0, snap(at.y())));
    m_document->insertField(expression, source, band, at);
    event->acceptProposedAction();
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Painting

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x8c, 0x93, 0x9b));
    const Report &r = shown();

    // Sheet with its shadow and margins.
    p.fillRect(m_page.translated(3, 3), QColor(0, 0, 0, 60));
    p.fillRect(m_page, Qt::white);
    const double ppm = pixelsPerMm();
    const QSizeF sheet = r.page.sheetSize();
    const QRectF printable(m_page.left() + r.page.marginLeft * ppm, m_page.top() + r.page.marginTop * ppm,
                           r.page.printableRect().width() * ppm,
                           m_page.height() - (r.page.marginTop + r.page.marginBottom) * ppm);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DashLine));
    p.drawRect(printable);
    // The 0.5 px tolerance keeps rounding from drawing this line when the sheet's own height
    // suffices.
    if (m_page.height() > sheet.height() * ppm + 0.5) {
        // Where the sheet really ends when the bands need more room than one page.
        const double y = m_page.top() + sheet.height() * ppm;
        p.setPen(QPen(QColor(0xd0, 0x40, 0x40), 1, Qt::DashDotLine));
        p.drawLine(QPointF(m_page.left(), y), QPointF(m_page.right(), y));
    }

    if (r.bands.isEmpty()) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(printable.adjusted(10, 10, -10, -10), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   tr("空白报表：请从“区域”菜单或工具栏添加区域，再放入对象或字段。"));
    }

    // Bands are painted without antialiasing so that grid dots and edges stay sharp; objects are
    // then painted over all bands with antialiasing, and the selection on top.
    for (const Slot &s : m_slots) {
        const ReportBand *band = r.band(s.bandId);
        if (band)
            paintBand(p, s, *band, m_document->selectedBand() == band->id);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Slot &s : m_slots) {
        const ReportBand *band = r.band(s.bandId);
        if (!band)
            continue;
        for (const ReportObject &o : band->objects)
            paintObject(p, objectRectIn(s, o), o);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    paintSelection(p, r);

    // Outlines appear only after kDragStart px, the same limit that finishDrag uses.
    if (m_drag == Drag::Rubber && (m_currentPos - m_pressPos).manhattanLength() >= kDragStart) {
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        p.setBrush(QColor(kSelection.red(), kSelection.green(), kSelection.blue(), 30));
        p.drawRect(QRectF(m_pressPos, m_currentPos).normalized());
    } else if (m_drag == Drag::Create && (m_currentPos - m_pressPos).manhattanLength() >= kDragStart) {
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        if (m_tool == ReportObject::Line)
            p.drawLine(m_pressPos, m_currentPos);
        else
            p.drawRect(QRectF(m_pressPos, m_currentPos).normalized());
    }
}

void DesignCanvas::paintBand(QPainter &p, const Slot &slot, const ReportBand &band, bool selected) const
{
    const QColor colour = design::bandColor(band.kind);
    // The caption of a selected band is darkened and its text set bold.
    p.fillRect(slot.caption, selected ? colour.darker(118) : colour);
    QFont f = font();
    f.setPointSizeF(8.5);
    f.setBold(selected);
    p.setFont(f);
    p.setPen(QColor(0x30, 0x30, 0x30));
    QString caption = design::bandKindText(band.kind) + tr("：") + band.name;
    QStringList extras;
    if (!band.dataSource.isEmpty())
        extras << band.dataSource;
    if (band.kind == ReportBand::GroupHeader && !band.condition.isEmpty())
        extras << band.condition;
    if (band.kind == ReportBand::MasterData && band.columns > 1)
        extras << tr("%1 列").arg(band.columns);
    if (!extras.isEmpty())
        caption += QStringLiteral("  （") + extras.join(tr("，")) + QStringLiteral("）");
    p.drawText(slot.caption.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(caption, Qt::ElideRight, int(slot.caption.width()) - 10));

    // Grid dots every 5 mm while they stay apart.
    const double ppm = pixelsPerMm();
    const double spacing = 5 * ppm;
    // Example at 96 dpi: zoom 0.5 gives 5 × 1.89 = 9.45 px, so no dots; zoom 1 gives 18.9 px. Dots
    // start one spacing in from the area's edges.
    if (spacing >= 10) {
        p.setPen(QColor(0xd4, 0xd8, 0xdc));
        for (double y = slot.area.top() + spacing; y < slot.area.bottom() - 1; y += spacing) {
            for (double x = slot.fullArea.left() + spacing; x < slot.fullArea.right() - 1; x += spacing)
                p.drawPoint(QPointF(x, y));
        }
    }
    // The columns after the first of records across repeat the first.
    if (slot.area.width() + 0.5 < slot.fullArea.width()) {
        const double gap = band.columnGap * ppm;
        double x = slot.area.right();
        for (int c = 1; c < band.columns && x < slot.fullArea.right(); ++c) {
            const QRectF column(x + gap, slot.area.top(), slot.area.width(), slot.area.height());
            p.fillRect(column.intersected(slot.fullArea), QBrush(QColor(0xe6, 0xe9, 0xee), Qt::BDiagPattern));
            p.setPen(QPen(QColor(0xa0, 0xa8, 0xb0), 1, Qt::DashLine));
            p.drawLine(column.topLeft(), column.bottomLeft());
            x = column.right();
        }
    }
    // This lower edge is where bandEdgeAt lets the band's height be dragged.
    p.setPen(QPen(colour.darker(140), 1));
    p.drawLine(slot.fullArea.bottomLeft(), slot.fullArea.bottomRight());
    if (selected) {
        p.setPen(QPen(kSelection, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(slot.caption.united(slot.fullArea).adjusted(-1, -1, 1, 1));
    }
}

void DesignCanvas::paintObject(QPainter &p, const QRectF &px, const ReportObject &o) const
{
    const double ppm = pixelsPerMm();
    // frameWidth is in mm; the pen is at least 1 px wide so that thin frames stay visible.
    const double penWidth = qMax(o.frameWidth * ppm, 1.0);
    QPen pen(o.frameColor.isValid() ? o.frameColor : QColor(Qt::black), penWidth);
    pen.setCapStyle(Qt::SquareCap);

    if (o.kind == ReportObject::Line) {
        // Lines and rectangles without a frame width are drawn dotted grey so that they can still
        // be seen.
        p.setPen(o.frameWidth > 0 ? pen : QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
        p.drawLine(px.topLeft(), px.bottomRight());
        return;
    }
    const QRectF rc = px.normalized();
    if (o.kind == ReportObject::Rect) {
        p.setPen(o.frameWidth > 0 ? pen : QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DotLine));
        p.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
        p.drawRect(rc);
        p.setBrush(Qt::NoBrush);
        return;
    }
    if (o.fillColor.isValid())
        p.fillRect(rc, o.fillColor);

    QFont font(o.font.family);
    // Points are converted through pixels per mm and the vertical dpi: at zoom 1 with equal dpi
    // both ways the size stays as given, and at zoom 2 a 10 pt font is drawn at 20 pt. A size of 0
    // or less counts as 10.
    font.setPointSizeF(qMax(1.0, (o.font.pointSize > 0 ? o.font.pointSize : 10) * ppm * 25.4 / logicalDpiY()));
    font.setBold(o.font.bold);
    font.setItalic(o.font.italic);
    font.setUnderline(o.font.underline);

    switch (o.kind) {
    case ReportObject::Text: {
        p.save();
        // Text is clipped to its frame plus 1 px; restore() removes the clip before the frame is
        // drawn.
        p.setClipRect(rc.adjusted(-1, -1, 1, 1));
        p.setFont(font);
        p.setPen(o.textColor.isValid() ? o.textColor : QColor(Qt::black));
        int flags = int(o.alignment);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        const double pad = kTextPadding * ppm;
        p.drawText(rc.adjusted(pad, 0, -pad, 0), flags, o.text);
        p.restore();
        break;
    }
    case ReportObject::Picture: {
        QImage image;
        const QString file = o.text.trimmed();
        // The text is read as a file path; one holding '[' counts as an expression and is not
        // loaded. The file is read again on each paint.
        if (!file.isEmpty() && !file.contains(QLatin1Char('[')) && QFileInfo::exists(file))
            image = QImage(file);
        if (!image.isNull()) {
            QRectF target = rc;
            // With keepAspect the image is scaled to fit inside the frame and centred in it.
            if (o.keepAspect) {
                const QSizeF size = QSizeF(image.size()).scaled(rc.size(), Qt::KeepAspectRatio);
                target = QRectF(rc.center() - QPointF(size.width() / 2, size.height() / 2), size);
            }
            p.drawImage(target, image);
        } else {
            p.fillRect(rc, QColor(0xee, 0xf3, 0xf8));
            p.setPen(QColor(0x70, 0x80, 0x90));
            QFont small = this->font();
            small.setPointSizeF(8);
            p.setFont(small);
            const QString label = file.isEmpty() ? tr("图片") : tr("图片") + QLatin1Char('\n') + file;
            p.drawText(rc.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWrapAnywhere, label);
        }
        break;
    }
    case ReportObject::Barcode:
    case ReportObject::QRCode: {
        // Data given by an expression is shown with a sample of the same kind.
        const bool qr = o.kind == ReportObject::QRCode;
        const bool expression = o.text.contains(QLatin1Char('[')) || o.text.trimmed().isEmpty();
        const QString data = expression ? (qr ? QStringLiteral("Toreval") : QStringLiteral("12345678")) : o.text;
        const BarcodeSymbol symbol = encodeBarcode(qr ? BarcodeSymbol::QRCode : BarcodeSymbol::Code128, data);
        if (symbol.ok) {
            p.save();
            p.setOpacity(expression ? 0.55 : 1.0);
            drawBarcode(p, rc, symbol, o.showText, font);
            p.restore();
        } else {
            p.fillRect(rc, QColor(0xfb, 0xe9, 0xe7));
            p.setPen(QColor(0xb0, 0x30, 0x30));
            p.drawText(rc, Qt::AlignCenter | Qt::TextWordWrap, tr("无法编码"));
        }
        break;
    }
    default:
        break;
    }

    // A frame with sides but a width of 0 falls to the else branch and is drawn like a frameless
    // object.
    if (o.frameSides != ReportObject::NoFrame && o.frameWidth > 0) {
        p.setPen(pen);
        if (o.frameSides & ReportObject::FrameLeft)
            p.drawLine(rc.topLeft(), rc.bottomLeft());
        if (o.frameSides & ReportObject::FrameTop)
            p.drawLine(rc.topLeft(), rc.topRight());
        if (o.frameSides & ReportObject::FrameRight)
            p.drawLine(rc.topRight(), rc.bottomRight());
        if (o.frameSides & ReportObject::FrameBottom)
            p.drawLine(rc.bottomLeft(), rc.bottomRight());
    } else {
        // Frameless objects keep a faint outline so that they can be found and taken.
        p.setPen(QPen(QColor(0xb8, 0xc0, 0xc8), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rc);
    }
}

// Through objectRect the outlines follow shown(), so they move with the live copy during a drag.
void DesignCanvas::paintSelection(QPainter &p, const Report &report) const
{
    const QList<int> &selected = m_document->selectedObjects();
    for (int id : selected) {
        const ReportObject *o = report.object(id);
        if (!o)
            continue;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kSelection, 1, Qt::DashLine));
        if (!isLine(*o))
            p.drawRect(objectRect(id).adjusted(-1, -1, 1, 1));
        // Handles are drawn only for a single selection, with the same handle sets handleAt tests.
        if (selected.size() != 1)
            continue;
        const QList<Handle> handles = isLine(*o)
            ? QList<Handle>{HandleTopLeft, HandleBottomRight}
            : QList<Handle>{HandleTopLeft, HandleTop, HandleTopRight, HandleRight,
                            HandleBottomRight, HandleBottom, HandleBottomLeft, HandleLeft};
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(kSelection);
        for (Handle h : handles)
            p.drawRect(handleBox(handlePosition(id, h)));
    }
}

} // namespace toreval
