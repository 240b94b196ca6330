/*
 * Paints a horizontal header whose captions, read from the model's display role, may be written
 * "group|title". When any shown caption has a group, the header is two rows high. paintSection
 * then draws the group once as a panel across every neighbouring shown section of that group, with
 * the title below it, while a section with no group fills both rows. Sort markers per logical
 * column live in a hash and are drawn as triangles.
 */
#include "GridHeaderView.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace toreval {

namespace {
QString groupOf(const QString &caption)
{
    const int bar = caption.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : caption.left(bar).trimmed();
}

QString titleOf(const QString &caption)
{
    const int bar = caption.indexOf(QLatin1Char('|'));
    return bar < 0 ? caption : caption.mid(bar + 1).trimmed();
}
} // namespace

GridHeaderView::GridHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(12);
    setTextElideMode(Qt::ElideRight);
    // A group title is centred over the shown part of its group, which a resized column moves.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        if (hasTwoRows())
            viewport()->update();
    });
}

void GridHeaderView::paintEvent(QPaintEvent *event)
{
    // Scrolling moves the painted titles and repaints only the uncovered strip; a group title,
    // centred over the shown part of its group, has to be painted afresh as a whole.
    if (offset() != m_paintedOffset) {
        m_paintedOffset = offset();
        // When the event already covers the whole viewport nothing more is queued; otherwise a
        // full repaint is queued and this partial paint still goes ahead.
        if (event->rect() != viewport()->rect() && hasTwoRows())
            viewport()->update();
    }
    QHeaderView::paintEvent(event);
}

void GridHeaderView::setMarker(int logical, Marker marker)
{
    if (marker == NoMarker)
        m_markers.remove(logical);
    else
        m_markers.insert(logical, marker);
    viewport()->update();
}

void GridHeaderView::clearMarkers()
{
    m_markers.clear();
    viewport()->update();
}

QString GridHeaderView::caption(int logical) const
{
    return model() ? model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

bool GridHeaderView::hasTwoRows() const
{
    if (!model())
        return false;
    // This walks logical indexes and ignores hidden sections, so hiding the only grouped column
    // drops the second row.
    for (int i = 0; i < count(); ++i) {
        if (!isSectionHidden(i) && caption(i).contains(QLatin1Char('|')))
            return true;
    }
    return false;
}

int GridHeaderView::rowHeight() const
{
    // One row is the font height plus 10 px of padding; sizeHint doubles it when there are two
    // rows.
    return fontMetrics().height() + 10;
}

QSize GridHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(rowHeight() * (hasTwoRows() ? 2 : 1));
    return s;
}

void GridHeaderView::drawPanel(QPainter *painter, const QRect &rect, int logical, const QString &text,
                               bool withMarker) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    // The style draws only the panel. The text is cleared here and drawn below, so that it can be
    // elided to leave room for the marker.
    opt.text.clear();
    opt.textAlignment = Qt::AlignCenter;
    opt.sortIndicator = QStyleOptionHeader::None;
    opt.position = QStyleOptionHeader::Middle;
    opt.state |= QStyle::State_Raised;
    if (isEnabled())
        opt.state |= QStyle::State_Enabled;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    // A thin grid line on the right and bottom edges keeps the groups apart.
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();

    QRect textRect = rect.adjusted(4, 0, -4, 0);
    const Marker m = withMarker ? marker(logical) : NoMarker;
    const int arrow = 7;
    if (m != NoMarker)
        textRect.adjust(0, 0, -(arrow + 4), 0);
    painter->save();
    painter->setPen(palette().color(QPalette::ButtonText));
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignCenter, shown);
    if (m != NoMarker) {
        // A small filled triangle at the right: up for ascending, down for descending.
        const int cx = rect.right() - 4 - arrow / 2 - 1;
        const int cy = rect.center().y();
        QPainterPath path;
        if (m == Ascending) {
            path.moveTo(cx - arrow / 2.0, cy + arrow / 4.0 + 1);
            path.lineTo(cx + arrow / 2.0, cy + arrow / 4.0 + 1);
            path.lineTo(cx, cy - arrow / 2.0 + 1);
        } else {
            path.moveTo(cx - arrow / 2.0, cy - arrow / 4.0);
            path.lineTo(cx + arrow / 2.0, cy - arrow / 4.0);
            path.lineTo(cx, cy + arrow / 2.0);
        }
        path.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::Highlight));
        painter->drawPath(path);
    }
    painter->restore();
}

void GridHeaderView::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    if (!rect.isValid())
        return;
    const QString cap = caption(logical);
    const QString group = groupOf(cap);
    const QString title = titleOf(cap);
    // Two rows are used only when the rect is at most 2 px short of two row heights and some shown
    // caption is grouped. Otherwise a grouped caption is drawn on one line as "group / title".
    const bool twoRows = rect.height() >= 2 * rowHeight() - 2 && hasTwoRows();
    if (!twoRows || group.isEmpty()) {
        drawPanel(painter, rect, logical, twoRows ? title : (group.isEmpty() ? title : group + QStringLiteral(" / ") + title), true);
        return;
    }
    const int topHeight = rect.height() / 2;
    // The group spans every neighbouring shown section with the same group.
    const int visual = visualIndex(logical);
    int first = visual;
    int last = visual;
    auto sameGroup = [&](int v) {
        const int l = logicalIndex(v);
        return l >= 0 && !isSectionHidden(l) && groupOf(caption(l)) == group;
    };
    auto hiddenAt = [&](int v) { return isSectionHidden(logicalIndex(v)); };
    // Hidden sections are stepped over without ending the group, so a group split only by hidden
    // columns is drawn as one panel.
    for (int v = visual - 1; v >= 0; --v) {
        if (hiddenAt(v))
            continue;
        if (!sameGroup(v))
            break;
        first = v;
    }
    for (int v = visual + 1; v < count(); ++v) {
        if (hiddenAt(v))
            continue;
        if (!sameGroup(v))
            break;
        last = v;
    }
    const int firstLogical = logicalIndex(first);
    const int lastLogical = logicalIndex(last);
    // The panel runs from the first section's left edge to the last section's right edge in
    // viewport coordinates, and may reach beyond this section's rect.
    const int left = sectionViewportPosition(firstLogical);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    const QRect groupRect(left, rect.top(), right - left, topHeight);
    // The panel is drawn with the first section's index and no marker, so each section of the
    // group paints an identical panel.
    drawPanel(painter, groupRect, firstLogical, QString(), false);
    // The group's title stays in sight while its columns are scrolled partly out of view.
    const QRect shown = groupRect.intersected(QRect(0, rect.top(), viewport()->width(), topHeight));
    // The group name is centred over the part of the panel that is in view, and is left out when 8
    // px or less of it shows.
    if (shown.width() > 8) {
        const QRect textRect = shown.adjusted(4, 0, -4, 0);
        painter->save();
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(textRect, Qt::AlignCenter, fontMetrics().elidedText(group, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
    drawPanel(painter, QRect(rect.left(), rect.top() + topHeight, rect.width(), rect.height() - topHeight),
              logical, title, true);
}

} // namespace toreval
