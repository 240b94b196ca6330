/*
 * Holds the template being designed and its selection as one DesignState, and turns every change
 * into a DesignCommand on a QUndoStack. Each edit works on a copy of the state: a callback changes
 * the copy, new ids are assigned and the selection is pruned. The copy is pushed only when the
 * report differs, and pushing runs the command's redo, which calls applyState. Changes of
 * selection alone skip the stack through setSelection. The stack's clean index marks the saved
 * template, so it alone decides isModified.
 */
#include "ui/reportdesigner/DesignDocument.h"

#include "reports/ReportXml.h"
#include "ui/reportdesigner/DesignTexts.h"

#include <QUndoStack>

namespace toreval {

namespace {

// Used by insertField; kFieldHeight also bounds the band's "first line" in insertFieldAtFreePlace.
constexpr double kFieldWidth = 25;  // mm, a field placed by a double click or a drop
constexpr double kFieldHeight = 6;  // mm
constexpr double kMinBandHeight = 1; // mm

} // namespace

DesignDocument::DesignDocument(QObject *parent)
    : QObject(parent)
    , m_undo(new QUndoStack(this))
{
}

// Clears the stack before replacing the state and marks it clean only after assignIds, so a
// freshly loaded report never counts as modified.
void DesignDocument::setReport(const Report &report)
{
    m_undo->clear();
    m_state = DesignState();
    m_state.report = report;
    m_state.report.assignIds();
    m_undo->setClean();
    emit reportChanged();
    emit selectionChanged();
}

bool DesignDocument::isModified() const
{
    return !m_undo->isClean();
}

void DesignDocument::markSaved()
{
    m_undo->setClean();
}

// A band is only kept in the state while no object is selected, so at most one of these branches
// can answer.
int DesignDocument::currentBand() const
{
    if (m_state.band)
        return m_state.band;
    if (!m_state.objects.isEmpty()) {
        if (const ReportBand *b = m_state.report.bandOfObject(m_state.objects.first()))
            return b->id;
    }
    return 0;
}

// When nothing is selected, the first master data band wins even if other bands come before it.
int DesignDocument::targetBand() const
{
    if (const int current = currentBand())
        return current;
    for (const ReportBand &b : m_state.report.bands) {
        if (b.kind == ReportBand::MasterData)
            return b.id;
    }
    return m_state.report.bands.isEmpty() ? 0 : m_state.report.bands.first().id;
}

// Drops unknown and repeated ids but keeps their order. A band survives only when no object
// remains and the band exists. For example ({5,5,9}, 3), where object 9 does not exist, gives
// objects {5} and band 0. Nothing is emitted when nothing changed.
void DesignDocument::setSelection(const QList<int> &objects, int band)
{
    QList<int> valid;
    for (int id : objects) {
        if (m_state.report.object(id) && !valid.contains(id))
            valid.append(id);
    }
    const int validBand = valid.isEmpty() && m_state.report.band(band) ? band : 0;
    if (valid == m_state.objects && validBand == m_state.band)
        return;
    m_state.objects = valid;
    m_state.band = validBand;
    emit selectionChanged();
}

void DesignDocument::selectObjects(const QList<int> &ids)
{
    setSelection(ids, 0);
}

void DesignDocument::selectBand(int id)
{
    setSelection({}, id);
}

void DesignDocument::clearSelection()
{
    setSelection({}, 0);
}

// The report is assumed changed on every call, while selectionChanged fires only when objects or
// band differ.
void DesignDocument::applyState(const DesignState &state)
{
    const bool selection = state.objects != m_state.objects || state.band != m_state.band;
    m_state = state;
    emit reportChanged();
    if (selection)
        emit selectionChanged();
}

// The callback works on a copy of the state, so nothing is visible until the push runs the
// command's redo. assignIds runs after the callback so anything it added gets an id before the
// selection is checked.
bool DesignDocument::edit(const QString &text, const std::function<void(DesignState &)> &change,
                          const QString &mergeKey)
{
    DesignState after = m_state;
    change(after);
    after.report.assignIds();
    // The selection may only name what exists.
    QList<int> objects;
    for (int id : std::as_const(after.objects)) {
        if (after.report.object(id) && !objects.contains(id))
            objects.append(id);
    }
    after.objects = objects;
    if (!objects.isEmpty() || !after.report.band(after.band))
        after.band = 0;

    // Only the report is compared, so a step that changes just the selection leaves no undo entry.
    if (after.report == m_state.report) {
        setSelection(after.objects, after.band);
        return false;
    }
    // (The undo stack never merges a step into the one the file was saved at.)
    m_undo->push(new DesignCommand(this, text, m_state, after, mergeKey));
    return true;
}

bool DesignDocument::editReport(const QString &text, const std::function<void(Report &)> &change,
                                const QString &mergeKey)
{
    return edit(text, [&](DesignState &s) { change(s.report); }, mergeKey);
}

// The callback runs synchronously inside edit, so id is filled in before it is returned; it stays
// 0 for a missing band.
int DesignDocument::insertObject(ReportObject::Kind kind, int bandId, const QPointF &topLeft,
                                 const std::optional<QSizeF> &size)
{
    if (!m_state.report.band(bandId))
        return 0;
    int id = 0;
    edit(tr("插入%1").arg(design::objectKindText(kind)), [&](DesignState &s) {
        ReportObject o = design::newObject(kind, topLeft);
        if (size)
            o.geometry.setSize(*size);
        o.name = design::uniqueObjectName(s.report, design::objectNameStem(kind));
        o.id = s.report.nextId();
        id = s.report.addObject(bandId, o);
        s.objects = {id};
        s.band = 0;
    });
    return id;
}

int DesignDocument::insertField(const QString &expression, const QString &source, int bandId,
                                const QPointF &topLeft)
{
    if (!m_state.report.band(bandId))
        return 0;
    int id = 0;
    edit(tr("插入字段"), [&](DesignState &s) {
        ReportBand *band = s.report.band(bandId);
        // Only a master or detail data band without a data source takes the dropped field's
        // source; an existing source is kept.
        if (!source.isEmpty() && band->dataSource.isEmpty()
            && (band->kind == ReportBand::MasterData || band->kind == ReportBand::DetailData))
            band->dataSource = source;
        ReportObject o = design::newObject(ReportObject::Text, topLeft);
        // The height fills what is left of the band below the top, but is at least 3 and at most 6
        // mm. For a 10 mm band, a top of 6 gives 4 and a top of 9 gives 3.
        o.geometry.setSize(QSizeF(kFieldWidth, qMin(kFieldHeight, qMax(band->height - topLeft.y(), 3.0))));
        o.text = expression;
        o.name = design::uniqueObjectName(s.report, design::objectNameStem(ReportObject::Text));
        o.id = s.report.nextId();
        id = s.report.addObject(bandId, o);
        s.objects = {id};
        s.band = 0;
    });
    return id;
}

int DesignDocument::insertFieldAtFreePlace(const QString &expression, const QString &source)
{
    int bandId = targetBand();
    if (!bandId) {
        // This adds a band as its own undo step, so a field dropped into an empty report takes two
        // steps to undo.
        bandId = addBand(ReportBand::MasterData);
        if (!bandId)
            return 0;
    }
    const ReportBand *band = m_state.report.band(bandId);
    const double width = design::bandWidth(m_state.report, *band);
    // To the right of the objects on the band's first line, else on a new line under them.
    double right = 0, bottom = 0;
    for (const ReportObject &o : band->objects) {
        const QRectF g = o.geometry.normalized();
        bottom = qMax(bottom, g.bottom());
        // Objects whose top lies in the upper 3 mm count as the first line; bottom tracks every
        // object.
        if (g.top() < kFieldHeight / 2)
            right = qMax(right, g.right());
    }
    QPointF at(right, 0);
    // The 1e-6 lets a field that fits exactly stay on the line. With a width of 100, a right edge
    // of 75 fits (75 + 25 = 100), but 80 moves the field to the left edge under the lowest object.
    if (right + kFieldWidth > width + 1e-6)
        at = QPointF(0, bottom);
    return insertField(expression, source, bandId, at);
}

// Selected objects are deleted first; a band is removed only when it alone is selected.
bool DesignDocument::deleteSelection()
{
    if (!m_state.objects.isEmpty()) {
        const QList<int> ids = m_state.objects;
        return edit(tr("删除对象"), [&](DesignState &s) {
            for (int id : ids)
                s.report.removeObject(id);
            s.objects.clear();
        });
    }
    if (m_state.band)
        return removeBand(m_state.band);
    return false;
}

bool DesignDocument::moveSelection(double dx, double dy)
{
    if (m_state.objects.isEmpty())
        return false;
    QList<int> ids = m_state.objects;
    // Sorting makes the merge key depend on which objects are selected, not on their order. For
    // example {7,3} gives "move:3,7", so repeated nudges of the same set merge, while a different
    // set starts a new step.
    std::sort(ids.begin(), ids.end());
    QStringList key;
    for (int id : ids)
        key << QString::number(id);
    return editReport(
        tr("移动对象"),
        [&](Report &r) {
            for (int id : ids) {
                if (ReportObject *o = r.object(id))
                    o->geometry.translate(dx, dy);
            }
        },
        QStringLiteral("move:") + key.join(QLatin1Char(',')));
}

bool DesignDocument::resizeSelection(double dw, double dh)
{
    if (m_state.objects.isEmpty())
        return false;
    QList<int> ids = m_state.objects;
    std::sort(ids.begin(), ids.end());
    QStringList key;
    for (int id : ids)
        key << QString::number(id);
    return editReport(
        tr("改变大小"),
        [&](Report &r) {
            for (int id : ids) {
                ReportObject *o = r.object(id);
                if (!o)
                    continue;
                QRectF &g = o->geometry;
                if (o->kind == ReportObject::Line) {
                    // A line keeps its direction; only its extent changes.
                    g.setWidth(g.width() + dw);
                    g.setHeight(g.height() + dh);
                } else {
                    g.setWidth(qMax(0.0, g.width() + dw));
                    g.setHeight(qMax(0.0, g.height() + dh));
                }
            }
        },
        QStringLiteral("size:") + key.join(QLatin1Char(',')));
}

// A band of 0, a missing band or an unchanged band leaves the object where it is. A move between
// bands happens before the geometry is set, and the missing merge key makes every call its own
// step.
bool DesignDocument::placeObjects(const QHash<int, QRectF> &geometries, const QHash<int, int> &bands,
                                  const QString &text)
{
    return editReport(text, [&](Report &r) {
        for (auto it = geometries.begin(); it != geometries.end(); ++it) {
            const int to = bands.value(it.key());
            const ReportBand *from = r.bandOfObject(it.key());
            if (to && from && from->id != to && r.band(to))
                r.moveObject(it.key(), to);
            if (ReportObject *o = r.object(it.key()))
                o->geometry = it.value();
        }
    });
}

QByteArray DesignDocument::copySelection() const
{
    if (m_state.objects.isEmpty())
        return QByteArray();
    Report clip;
    ReportBand holder;
    holder.id = 1;
    // Copies are collected in band order and stacking order, not in selection order, into one
    // holder band so that paste's one-band check accepts them.
    for (const ReportBand &b : m_state.report.bands) {
        for (const ReportObject &o : b.objects) {
            if (m_state.objects.contains(o.id))
                holder.objects.append(o);
        }
    }
    clip.bands.append(holder);
    return ReportXml::toXml(clip);
}

QList<int> DesignDocument::paste(const QByteArray &copied)
{
    Report clip;
    // Rejects empty or unreadable text, text with more than one band, and a band without objects.
    if (copied.isEmpty() || !ReportXml::fromXml(copied, &clip) || clip.bands.size() != 1
        || clip.bands.first().objects.isEmpty())
        return {};
    int bandId = targetBand();
    if (!bandId)
        bandId = addBand(ReportBand::MasterData);
    QList<int> ids;
    edit(tr("粘贴"), [&](DesignState &s) {
        const ReportBand *target = s.report.band(bandId);
        // If any copy matches any existing object's geometry exactly, all copies shift by 2 mm
        // together, which keeps their layout relative to each other.
        bool covers = false;
        for (const ReportObject &o : clip.bands.first().objects) {
            for (const ReportObject &existing : target->objects)
                covers = covers || existing.geometry == o.geometry;
        }
        for (ReportObject o : clip.bands.first().objects) {
            o.id = s.report.nextId();
            if (covers)
                o.geometry.translate(2, 2);
            // A copy keeps its name unless it is empty or already used in the report.
            if (o.name.isEmpty() || s.report.objectNamed(o.name))
                o.name = design::uniqueObjectName(s.report, design::objectNameStem(o.kind));
            ids.append(s.report.addObject(bandId, o));
        }
        s.objects = ids;
        s.band = 0;
    });
    return ids;
}

bool DesignDocument::raiseSelection(bool toFront)
{
    if (m_state.objects.isEmpty())
        return false;
    const QList<int> ids = m_state.objects;
    // A stable split within each band, where the end of the list is the front. For A, B, C with B
    // selected, front gives A, C, B and back gives B, A, C.
    return editReport(toFront ? tr("置于顶层") : tr("置于底层"), [&](Report &r) {
        for (ReportBand &b : r.bands) {
            QList<ReportObject> chosen, others;
            for (const ReportObject &o : std::as_const(b.objects))
                (ids.contains(o.id) ? chosen : others).append(o);
            b.objects = toFront ? others + chosen : chosen + others;
        }
    });
}

int DesignDocument::addBand(ReportBand::Kind kind)
{
    int id = 0;
    edit(tr("添加%1").arg(design::bandKindText(kind)), [&](DesignState &s) {
        ReportBand b;
        b.kind = kind;
        b.name = design::uniqueBandName(s.report, kind);
        // Default heights in mm; the new band goes in at the index bandInsertIndex picks and
        // becomes the selection.
        switch (kind) {
        case ReportBand::ReportTitle:
            b.height = 15;
            break;
        case ReportBand::MasterData:
        case ReportBand::DetailData:
            b.height = 6;
            break;
        default:
            b.height = 8;
            break;
        }
        b.id = s.report.nextId();
        id = s.report.addBand(b, design::bandInsertIndex(s.report, kind));
        s.objects.clear();
        s.band = id;
    });
    return id;
}

bool DesignDocument::removeBand(int bandId)
{
    const ReportBand *band = m_state.report.band(bandId);
    if (!band)
        return false;
    return edit(tr("删除%1").arg(design::bandKindText(band->kind)), [&](DesignState &s) {
        s.report.removeBand(bandId);
        s.objects.clear();
        s.band = 0;
    });
}

bool DesignDocument::moveBand(int bandId, int delta)
{
    int index = -1;
    // If ids repeated, the last match would be taken. A band at index 0 moved by -1 gives -1 and
    // is refused, as is any move past the end.
    for (int i = 0; i < m_state.report.bands.size(); ++i) {
        if (m_state.report.bands.at(i).id == bandId)
            index = i;
    }
    const int to = index + delta;
    if (index < 0 || to < 0 || to >= m_state.report.bands.size())
        return false;
    return editReport(tr("移动区域"), [&](Report &r) { r.bands.move(index, to); });
}

bool DesignDocument::setBandHeight(int bandId, double height)
{
    if (!m_state.report.band(bandId))
        return false;
    return editReport(
        tr("改变区域高度"), [&](Report &r) { r.band(bandId)->height = qMax(kMinBandHeight, height); },
        QStringLiteral("bandheight:%1").arg(bandId));
}

} // namespace toreval
