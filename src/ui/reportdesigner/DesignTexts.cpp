/*
 * Shared helpers for the report designer, all free functions that read a Report and never change
 * it. They give translated display names for band and object kinds, make names that are unique
 * across bands and objects, pick where a new band goes in the band list, and build field reference
 * text. They also make default objects, band tints, painted toolbar icons and the drawing width of
 * a band.
 */
#include "ui/reportdesigner/DesignTexts.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

namespace toreval::design {

namespace {

// Translates under the fixed context "toreval::ReportDesigner" rather than one derived from this
// namespace, so these strings share that context's translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::ReportDesigner", text);
}

// Band names and object names count as one name space, compared without case, so an existing
// "memo1" also blocks "Memo1".
bool nameUsed(const Report &report, const QString &name)
{
    for (const ReportBand &b : report.bands) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        for (const ReportObject &o : b.objects) {
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

// A value outside the enum falls through the switch and gives an empty string.
QString bandKindText(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::ReportTitle: return tr("报表标题");
    case ReportBand::PageHeader: return tr("页眉");
    case ReportBand::ColumnHeader: return tr("列标题");
    case ReportBand::GroupHeader: return tr("分组头");
    case ReportBand::MasterData: return tr("主数据");
    case ReportBand::DetailHeader: return tr("明细头");
    case ReportBand::DetailData: return tr("明细数据");
    case ReportBand::DetailFooter: return tr("明细尾");
    case ReportBand::GroupFooter: return tr("分组尾");
    case ReportBand::Summary: return tr("报表合计");
    case ReportBand::PageFooter: return tr("页脚");
    }
    return QString();
}

QString objectKindText(ReportObject::Kind kind)
{
    switch (kind) {
    case ReportObject::Text: return tr("文本");
    case ReportObject::Line: return tr("直线");
    case ReportObject::Rect: return tr("矩形");
    case ReportObject::Picture: return tr("图片");
    case ReportObject::Barcode: return tr("条形码");
    case ReportObject::QRCode: return tr("二维码");
    }
    return QString();
}

// These stems are the prefixes for default names; a value outside the enum gets "Object".
QString objectNameStem(ReportObject::Kind kind)
{
    switch (kind) {
    case ReportObject::Text: return QStringLiteral("Memo");
    case ReportObject::Line: return QStringLiteral("Line");
    case ReportObject::Rect: return QStringLiteral("Shape");
    case ReportObject::Picture: return QStringLiteral("Picture");
    case ReportObject::Barcode: return QStringLiteral("Barcode");
    case ReportObject::QRCode: return QStringLiteral("QRCode");
    }
    return QStringLiteral("Object");
}

// Tries stem1, stem2 and so on and returns the first free name, so gaps are reused: with Memo1 and
// Memo3 taken, "Memo" gives Memo2.
QString uniqueObjectName(const Report &report, const QString &stem)
{
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!nameUsed(report, name))
            return name;
    }
}

// The band's stem comes from kindName, and the check includes object names too, so a band never
// takes a name an object already has.
QString uniqueBandName(const Report &report, ReportBand::Kind kind)
{
    return uniqueObjectName(report, ReportBand::kindName(kind));
}

// Returns the position after the last band whose kind value is at or below the limit, or 0 for an
// empty list; the result only keeps kind order if the list is already ordered by kind.
int bandInsertIndex(const Report &report, ReportBand::Kind kind)
{
    // The engine reads group headers outer to inner before their master band and the footers
    // inner to outer after it: a new group is the innermost one, so its footer comes first.
    const int limit = kind == ReportBand::GroupFooter ? int(ReportBand::GroupFooter) - 1 : int(kind);
    // For a GroupFooter the limit is one below its own value, so existing group footers do not
    // count: with matching bands at 0..3 and a group footer at 4, the new footer goes in at 4,
    // ahead of it.
    int index = 0;
    for (int i = 0; i < report.bands.size(); ++i) {
        if (int(report.bands.at(i).kind) <= limit)
            index = i + 1;
    }
    return index;
}

// Wraps the reference in brackets, so "Orders" and "Total" give [Orders."Total"].
QString fieldExpression(const QString &source, const QString &field)
{
    return QLatin1Char('[') + fieldReference(source, field) + QLatin1Char(']');
}

// The field is put between double quotes after a dot, with no other change, so "Orders" and
// "Total" give Orders."Total".
QString fieldReference(const QString &source, const QString &field)
{
    return source + QStringLiteral(".\"") + field + QLatin1Char('"');
}

// Default sizes per kind; a line has zero height, and only a barcode changes the font, to 8
// points.
ReportObject newObject(ReportObject::Kind kind, const QPointF &topLeft)
{
    ReportObject o;
    o.kind = kind;
    QSizeF size;
    switch (kind) {
    case ReportObject::Text:
        size = QSizeF(30, 6);
        break;
    case ReportObject::Line:
        size = QSizeF(40, 0);
        break;
    case ReportObject::Rect:
        size = QSizeF(30, 15);
        break;
    case ReportObject::Picture:
        size = QSizeF(20, 20);
        break;
    case ReportObject::Barcode:
        size = QSizeF(40, 12);
        o.font.pointSize = 8;
        break;
    case ReportObject::QRCode:
        size = QSizeF(20, 20);
        break;
    }
    o.geometry = QRectF(topLeft, size);
    return o;
}

// Pairs of kinds that frame each other share a tint (title and summary, page header and footer,
// group header and footer); an unknown kind gets light grey.
QColor bandColor(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::ReportTitle:
    case ReportBand::Summary:
        return QColor(0xf6, 0xe7, 0xb8);
    case ReportBand::PageHeader:
    case ReportBand::PageFooter:
        return QColor(0xcf, 0xdd, 0xf0);
    case ReportBand::ColumnHeader:
        return QColor(0xd8, 0xe8, 0xe0);
    case ReportBand::GroupHeader:
    case ReportBand::GroupFooter:
        return QColor(0xe8, 0xd8, 0xf0);
    case ReportBand::MasterData:
        return QColor(0xc8, 0xe6, 0xc0);
    case ReportBand::DetailHeader:
    case ReportBand::DetailData:
    case ReportBand::DetailFooter:
        return QColor(0xf0, 0xd8, 0xc8);
    }
    return QColor(Qt::lightGray);
}

// Paints a 24 by 24 icon on a transparent pixmap, with one drawing per object kind.
QIcon toolIcon(ReportObject::Kind kind)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x30, 0x40, 0x60);
    p.setPen(QPen(ink, 1.6));
    switch (kind) {
    case ReportObject::Text: {
        QFont f = p.font();
        f.setPixelSize(17);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        break;
    }
    case ReportObject::Line:
        p.drawLine(QPointF(3, 20), QPointF(21, 4));
        break;
    case ReportObject::Rect:
        p.setBrush(QColor(0xd0, 0xe0, 0xf4));
        p.drawRect(QRectF(3.5, 5.5, 17, 13));
        break;
    case ReportObject::Picture:
        p.setBrush(QColor(0xe0, 0xf0, 0xff));
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.setBrush(QColor(0x60, 0xa0, 0x60));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(10, 10), QPointF(14, 15), QPointF(17, 12), QPointF(20, 18)}));
        p.setBrush(QColor(0xf0, 0xc0, 0x40));
        p.drawEllipse(QPointF(16.5, 8.5), 2, 2);
        break;
    case ReportObject::Barcode: {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const int widths[] = {2, 1, 1, 3, 1, 2, 1, 1, 2, 1};
        // The even entries of widths are bars and the odd ones are gaps, and every step adds 0.5
        // more; the last bar starts at x 19 and ends at 21, inside the 24-pixel icon.
        double x = 3;
        for (int i = 0; i < 10; ++i) {
            if (i % 2 == 0)
                p.drawRect(QRectF(x, 4, widths[i], 16));
            x += widths[i] + 0.5;
        }
        break;
    }
    case ReportObject::QRCode: {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Draws nested ink, white and ink squares, then sets the brush back to ink so the small
        // modules drawn after it are ink.
        const auto finder = [&](double x, double y) {
            p.drawRect(QRectF(x, y, 7, 7));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(x + 1.2, y + 1.2, 4.6, 4.6));
            p.setBrush(ink);
            p.drawRect(QRectF(x + 2.3, y + 2.3, 2.4, 2.4));
        };
        finder(3, 3);
        finder(14, 3);
        finder(3, 14);
        p.drawRect(QRectF(14, 14, 3, 3));
        p.drawRect(QRectF(18, 18, 3, 3));
        p.drawRect(QRectF(18, 14, 2, 2));
        p.drawRect(QRectF(14, 19, 2, 2));
        break;
    }
    }
    // Painting is ended before the pixmap is handed to QIcon.
    p.end();
    return QIcon(pm);
}

QIcon pointerIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x40, 0x60), 1.3));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(7, 19), QPointF(11, 15.5), QPointF(14, 21.5), QPointF(16.5, 20.3),
                             QPointF(13.6, 14.5), QPointF(18.5, 14.2)}));
    p.end();
    return QIcon(pm);
}

// Only a master data band with more than one column is narrower than the printable width. An
// explicit column width wins; otherwise the gaps are taken off and the rest is split, so a
// printable width of 190 with 3 columns and a gap of 5 gives (190 - 10) / 3 = 60.
double bandWidth(const Report &report, const ReportBand &band)
{
    const double printable = report.page.printableRect().width();
    if (band.kind != ReportBand::MasterData || band.columns <= 1)
        return printable;
    if (band.columnWidth > 0)
        return band.columnWidth;
    return (printable - band.columnGap * (band.columns - 1)) / band.columns;
}

} // namespace toreval::design
