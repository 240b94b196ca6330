/*
 * Implements the size helpers of a report page, the mapping between band and object kinds and
 * their words in template files, and the id bookkeeping of Report. Lookups scan the bands, and the
 * objects inside each band, in list order and return pointers into those lists, so adding or
 * removing bands or objects can leave those pointers dangling. Ids come from nextId, one above the
 * highest id of any band or object, so bands and objects share one id space. assignIds, addBand
 * and addObject keep ids positive and unique across both. Variables are matched by name,
 * case-insensitively.
 */
#include "ReportModel.h"

#include <QSet>

namespace toreval {

// ---------------------------------------------------------------------------------------------
// ReportPage

QPageSize ReportPage::pageSize() const
{
    // A Custom paper without a positive width and height falls back to the A4 size in millimetres.
    // ExactMatch keeps QPageSize from snapping the custom size to a nearby standard size.
    if (paper == QPageSize::Custom) {
        QSizeF size = customSize;
        if (size.width() <= 0 || size.height() <= 0)
            size = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
        return QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    }
    return QPageSize(paper);
}

QSizeF ReportPage::sheetSize() const
{
    QSizeF size = pageSize().size(QPageSize::Millimeter);
    // Sizes are held in portrait sense, so landscape swaps them: A4 210 x 297 becomes 297 x 210.
    if (orientation == QPageLayout::Landscape)
        size.transpose();
    return size;
}

QRectF ReportPage::printableRect() const
{
    const QSizeF sheet = sheetSize();
    // Example: with the default 10 mm margins on portrait A4 this gives x 10, y 10, width 190,
    // height 277.
    return QRectF(marginLeft, marginTop, sheet.width() - marginLeft - marginRight,
                  sheet.height() - marginTop - marginBottom);
}

QPageLayout ReportPage::pageLayout() const
{
    return QPageLayout(pageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// ---------------------------------------------------------------------------------------------
// Kind names (the words used in template files)

namespace {

// Pairs an enum value with its word in template files. The value is stored as int so that one
// table type serves both the object and the band enums.
struct KindName
{
    int kind;
    const char *name;
};

constexpr KindName kObjectKinds[] = {
    {ReportObject::Text, "Text"},       {ReportObject::Line, "Line"},
    {ReportObject::Rect, "Rect"},       {ReportObject::Picture, "Picture"},
    {ReportObject::Barcode, "Barcode"}, {ReportObject::QRCode, "QRCode"},
};

constexpr KindName kBandKinds[] = {
    {ReportBand::ReportTitle, "ReportTitle"},   {ReportBand::PageHeader, "PageHeader"},
    {ReportBand::ColumnHeader, "ColumnHeader"}, {ReportBand::GroupHeader, "GroupHeader"},
    {ReportBand::MasterData, "MasterData"},     {ReportBand::DetailHeader, "DetailHeader"},
    {ReportBand::DetailData, "DetailData"},     {ReportBand::DetailFooter, "DetailFooter"},
    {ReportBand::GroupFooter, "GroupFooter"},   {ReportBand::Summary, "Summary"},
    {ReportBand::PageFooter, "PageFooter"},
};

template<typename Table>
QString nameOf(const Table &table, int kind)
{
    // Linear search; a kind missing from the table gives an empty string.
    for (const KindName &k : table) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    return QString();
}

template<typename Table>
bool kindOf(const Table &table, const QString &name, int *kind)
{
    for (const KindName &k : table) {
        // Names compare case-insensitively, so `masterdata` reads as MasterData. *kind is left
        // untouched when no entry matches.
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

} // namespace

QString ReportObject::kindName(Kind kind)
{
    return nameOf(kObjectKinds, kind);
}

bool ReportObject::kindFromName(const QString &name, Kind *kind)
{
    int k = 0;
    if (!kindOf(kObjectKinds, name, &k))
        return false;
    *kind = static_cast<Kind>(k);
    return true;
}

QString ReportBand::kindName(Kind kind)
{
    return nameOf(kBandKinds, kind);
}

bool ReportBand::kindFromName(const QString &name, Kind *kind)
{
    int k = 0;
    if (!kindOf(kBandKinds, name, &k))
        return false;
    *kind = static_cast<Kind>(k);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Report

ReportBand *Report::band(int id)
{
    for (ReportBand &b : bands) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

const ReportBand *Report::band(int id) const
{
    // The const overloads reuse the non-const search through const_cast; the search itself does
    // not modify the report.
    return const_cast<Report *>(this)->band(id);
}

ReportObject *Report::object(int id)
{
    for (ReportBand &b : bands) {
        for (ReportObject &o : b.objects) {
            if (o.id == id)
                return &o;
        }
    }
    return nullptr;
}

const ReportObject *Report::object(int id) const
{
    return const_cast<Report *>(this)->object(id);
}

const ReportBand *Report::bandOfObject(int objectId) const
{
    for (const ReportBand &b : bands) {
        for (const ReportObject &o : b.objects) {
            if (o.id == objectId)
                return &b;
        }
    }
    return nullptr;
}

QList<ReportObject *> Report::objectsNamed(const QString &name)
{
    QList<ReportObject *> found;
    for (ReportBand &b : bands) {
        for (ReportObject &o : b.objects) {
            // Unnamed objects never match, even when `name` is empty.
            if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                found.append(&o);
        }
    }
    return found;
}

const ReportObject *Report::objectNamed(const QString &name) const
{
    const QList<ReportObject *> found = const_cast<Report *>(this)->objectsNamed(name);
    // Returns the first match in band order, then object order.
    return found.isEmpty() ? nullptr : found.first();
}

int Report::nextId() const
{
    int highest = 0;
    for (const ReportBand &b : bands) {
        highest = qMax(highest, b.id);
        for (const ReportObject &o : b.objects)
            highest = qMax(highest, o.id);
    }
    return highest + 1;
}

void Report::assignIds()
{
    QSet<int> used;
    // Walks bands and objects in order. The first holder of an id keeps it; later duplicates and
    // non-positive ids take numbers counting up from one above the highest id. Example: ids 1, 1,
    // 0 with nextId 2 become 1, 2, 3.
    int next = nextId();
    const auto fix = [&](int &id) {
        if (id <= 0 || used.contains(id))
            id = next++;
        used.insert(id);
    };
    for (ReportBand &b : bands) {
        fix(b.id);
        for (ReportObject &o : b.objects)
            fix(o.id);
    }
}

int Report::addBand(ReportBand newBand, int index)
{
    // The band keeps its id only if the id is positive and not already used by any band or object
    // in the report.
    if (newBand.id <= 0 || band(newBand.id) || object(newBand.id))
        newBand.id = nextId();
    // Objects that come with the band keep their ids only while those are unused.
    int next = qMax(nextId(), newBand.id + 1);
    QSet<int> seen{newBand.id};
    for (ReportObject &o : newBand.objects) {
        if (o.id <= 0 || seen.contains(o.id) || band(o.id) || object(o.id))
            o.id = next++;
        seen.insert(o.id);
        next = qMax(next, o.id + 1);
    }
    const int id = newBand.id;
    // An index outside 0..size appends; otherwise the band goes before the one currently at index.
    if (index < 0 || index > bands.size())
        bands.append(std::move(newBand));
    else
        bands.insert(index, std::move(newBand));
    return id;
}

int Report::addObject(int bandId, ReportObject newObject)
{
    ReportBand *target = band(bandId);
    if (!target)
        return 0;
    // Only ids in the report are checked, since the object arrives alone.
    if (newObject.id <= 0 || band(newObject.id) || object(newObject.id))
        newObject.id = nextId();
    const int id = newObject.id;
    target->objects.append(std::move(newObject));
    return id;
}

bool Report::removeBand(int id)
{
    for (qsizetype i = 0; i < bands.size(); ++i) {
        if (bands.at(i).id == id) {
            bands.removeAt(i);
            return true;
        }
    }
    return false;
}

bool Report::removeObject(int id)
{
    for (ReportBand &b : bands) {
        for (qsizetype i = 0; i < b.objects.size(); ++i) {
            if (b.objects.at(i).id == id) {
                b.objects.removeAt(i);
                return true;
            }
        }
    }
    return false;
}

bool Report::moveObject(int objectId, int toBandId)
{
    ReportBand *target = band(toBandId);
    const ReportObject *found = object(objectId);
    if (!target || !found)
        return false;
    // `found` points into an object list that removeObject changes, so the object is copied first.
    // Moving an object to the band that already holds it places it at the end of that band.
    const ReportObject copy = *found;
    removeObject(objectId);
    band(toBandId)->objects.append(copy);
    return true;
}

QString Report::variable(const QString &name) const
{
    // Returns the first variable whose name matches case-insensitively. An undefined name gives an
    // empty string, the same as a defined variable with an empty value.
    for (const ReportVariable &v : variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.value;
    }
    return QString();
}

void Report::setVariable(const QString &name, const QString &value)
{
    // An existing name, matched in any case, keeps its original spelling and only its value
    // changes. Otherwise a new variable is appended.
    for (ReportVariable &v : variables) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.value = value;
            return;
        }
    }
    variables.append(ReportVariable{name, value});
}

} // namespace toreval
