/*
 * Saves report templates as XML and loads them back, checking every value. toXml writes a
 * versioned root element holding Page, Variables and Bands; each Band holds Object elements, and
 * each Object holds Font, an optional Format, and Text children. writeFile hands that output to a
 * QSaveFile, so the target is replaced only on commit. Loading runs readFile, then fromXml, then
 * Reader::read, which descends through readPage, readBand and readObject. The attribute helpers
 * supply fallbacks for missing values and record the first error with the reader's line and
 * column. Unknown elements are skipped, but bad attribute values, out-of-range numbers and
 * malformed XML fail the whole load; the target Report is assigned only on success, after
 * assignIds has repaired ids.
 */
#include "ReportXml.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace toreval {

namespace {

const QString kRoot = QStringLiteral("TorevalReport");

// All messages of this file share one translation context; the texts passed in are the
// untranslated source messages.
QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::ReportXml", text);
}

QString num(double v)
{
    // Writes the shortest text that reads back as the same double, e.g. `0.1`; whole values drop
    // the point, so 10.0 is written as `10`.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString boolText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

QString colorText(const QColor &c)
{
    if (!c.isValid())
        return QString();
    // Opaque colours are written as #rrggbb, translucent ones as #aarrggbb. An invalid colour
    // becomes an empty attribute, which colorAttr reads back as an invalid colour.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QString paperKey(QPageSize::PageSizeId id)
{
    // Custom gets its own word; other sizes use QPageSize's key, which paperFromKey searches for.
    return id == QPageSize::Custom ? QStringLiteral("Custom") : QPageSize::key(id);
}

bool paperFromKey(const QString &key, QPageSize::PageSizeId *id)
{
    if (key.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
        *id = QPageSize::Custom;
        return true;
    }
    // Case-insensitive linear search over every page size id up to LastPageSize. Custom is skipped
    // here because its word is handled above.
    for (int i = 0; i <= int(QPageSize::LastPageSize); ++i) {
        const auto candidate = static_cast<QPageSize::PageSizeId>(i);
        if (candidate != QPageSize::Custom && QPageSize::key(candidate).compare(key, Qt::CaseInsensitive) == 0) {
            *id = candidate;
            return true;
        }
    }
    return false;
}

QString hAlignText(Qt::Alignment a)
{
    // HCenter is tested before Right and Justify, so a mixed set of flags maps to the first match.
    // Vertical bits are ignored.
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

QString vAlignText(Qt::Alignment a)
{
    // Anything without Top or Bottom, including AlignVCenter, is written as center.
    if (a & Qt::AlignTop)
        return QStringLiteral("top");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("center");
}

QString frameText(int sides)
{
    if (sides == ReportObject::NoFrame)
        return QStringLiteral("none");
    // All four bits give `all`. A partial set lists its sides with commas, e.g. Left|Bottom gives
    // `left,bottom`, which readObject's frame parsing accepts.
    if ((sides & ReportObject::FrameAll) == ReportObject::FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    if (sides & ReportObject::FrameLeft)
        parts << QStringLiteral("left");
    if (sides & ReportObject::FrameTop)
        parts << QStringLiteral("top");
    if (sides & ReportObject::FrameRight)
        parts << QStringLiteral("right");
    if (sides & ReportObject::FrameBottom)
        parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(','));
}

QString formatKindText(ReportDisplayFormat::Kind k)
{
    switch (k) {
    case ReportDisplayFormat::Number:
        return QStringLiteral("number");
    case ReportDisplayFormat::Date:
        return QStringLiteral("date");
    case ReportDisplayFormat::Text:
        return QStringLiteral("text");
    case ReportDisplayFormat::None:
        break;
    }
    return QStringLiteral("none");
}

// ---------------------------------------------------------------------------------------------
// Writing

void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    // Every attribute is written, defaults included. Geometry is split into x, y, width and
    // height, and alignment into halign and valign.
    w.writeStartElement(QStringLiteral("Object"));
    w.writeAttribute(QStringLiteral("id"), QString::number(o.id));
    w.writeAttribute(QStringLiteral("kind"), ReportObject::kindName(o.kind));
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), num(o.geometry.x()));
    w.writeAttribute(QStringLiteral("y"), num(o.geometry.y()));
    w.writeAttribute(QStringLiteral("width"), num(o.geometry.width()));
    w.writeAttribute(QStringLiteral("height"), num(o.geometry.height()));
    w.writeAttribute(QStringLiteral("expressions"), boolText(o.allowExpressions));
    w.writeAttribute(QStringLiteral("halign"), hAlignText(o.alignment));
    w.writeAttribute(QStringLiteral("valign"), vAlignText(o.alignment));
    w.writeAttribute(QStringLiteral("wordWrap"), boolText(o.wordWrap));
    w.writeAttribute(QStringLiteral("textColor"), colorText(o.textColor));
    w.writeAttribute(QStringLiteral("frame"), frameText(o.frameSides));
    w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
    w.writeAttribute(QStringLiteral("frameColor"), colorText(o.frameColor));
    w.writeAttribute(QStringLiteral("fill"), colorText(o.fillColor));
    w.writeAttribute(QStringLiteral("keepAspect"), boolText(o.keepAspect));
    w.writeAttribute(QStringLiteral("showText"), boolText(o.showText));

    w.writeStartElement(QStringLiteral("Font"));
    w.writeAttribute(QStringLiteral("family"), o.font.family);
    w.writeAttribute(QStringLiteral("size"), num(o.font.pointSize));
    w.writeAttribute(QStringLiteral("bold"), boolText(o.font.bold));
    w.writeAttribute(QStringLiteral("italic"), boolText(o.font.italic));
    w.writeAttribute(QStringLiteral("underline"), boolText(o.font.underline));
    w.writeEndElement();

    // A Format element is written only when it carries something: a kind other than None, or a
    // pattern.
    if (!o.format.isNone() || !o.format.pattern.isEmpty()) {
        w.writeStartElement(QStringLiteral("Format"));
        w.writeAttribute(QStringLiteral("kind"), formatKindText(o.format.kind));
        w.writeAttribute(QStringLiteral("pattern"), o.format.pattern);
        w.writeEndElement();
    }
    // Text is written as element content after Font and Format; readObject accepts these children
    // in any order.
    w.writeTextElement(QStringLiteral("Text"), o.text);
    w.writeEndElement();
}

// Writes every band attribute whatever the kind, so fields that only some kinds use still survive
// a save and reload. Objects follow in list order.
void writeBand(QXmlStreamWriter &w, const ReportBand &b)
{
    w.writeStartElement(QStringLiteral("Band"));
    w.writeAttribute(QStringLiteral("id"), QString::number(b.id));
    w.writeAttribute(QStringLiteral("kind"), ReportBand::kindName(b.kind));
    w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    w.writeAttribute(QStringLiteral("dataSource"), b.dataSource);
    w.writeAttribute(QStringLiteral("rowCount"), QString::number(b.rowCount));
    w.writeAttribute(QStringLiteral("columns"), QString::number(b.columns));
    w.writeAttribute(QStringLiteral("columnWidth"), num(b.columnWidth));
    w.writeAttribute(QStringLiteral("columnGap"), num(b.columnGap));
    w.writeAttribute(QStringLiteral("condition"), b.condition);
    w.writeAttribute(QStringLiteral("masterKey"), b.masterKey);
    w.writeAttribute(QStringLiteral("detailKey"), b.detailKey);
    w.writeAttribute(QStringLiteral("startNewPage"), boolText(b.startNewPage));
    w.writeAttribute(QStringLiteral("printOnFirstPage"), boolText(b.printOnFirstPage));
    w.writeAttribute(QStringLiteral("printIfEmpty"), boolText(b.printIfEmpty));
    for (const ReportObject &o : b.objects)
        writeObject(w, o);
    w.writeEndElement();
}

// ---------------------------------------------------------------------------------------------
// Reading

class Reader
{
public:
    explicit Reader(const QByteArray &xml) : m_xml(xml) {}

    // Builds into a local Report, so *out is untouched on failure. The root must be the expected
    // element and carry an integer version from 1 to kVersion; title is optional.
    bool read(Report *out)
    {
        Report report;
        if (!m_xml.readNextStartElement()) {
            if (m_xml.hasError())
                return xmlFailed();
            // No start element at all means either a parse error or a document with no content.
            return fail(tr("文件中没有报表内容"));
        }
        if (m_xml.name() != kRoot)
            return fail(tr("这不是报表模板文件（根元素是“%1”，应为“%2”）").arg(m_xml.name().toString(), kRoot));
        const auto attrs = m_xml.attributes();
        if (!attrs.hasAttribute(QStringLiteral("version")))
            return fail(tr("缺少版本号"));
        int version = 0;
        if (!intAttr(attrs, QStringLiteral("version"), &version, 0))
            return false;
        if (version < 1 || version > ReportXml::kVersion)
            return fail(tr("不支持的模板版本 %1（本程序读取版本 1 至 %2）").arg(version).arg(ReportXml::kVersion));
        report.title = attrs.value(QStringLiteral("title")).toString();

        // Page, Variables and Bands may come in any order and more than once. A repeated Page
        // replaces the earlier one; repeated Variables or Bands append.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("Page")) {
                if (!readPage(&report.page))
                    return false;
            } else if (name == QLatin1String("Variables")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == QLatin1String("Variable")) {
                        ReportVariable v;
                        v.name = m_xml.attributes().value(QStringLiteral("name")).toString();
                        v.value = m_xml.readElementText();
                        if (m_xml.hasError())
                            return xmlFailed();
                        // A name made only of spaces fails. Values are kept as written, spaces
                        // included, and duplicate names are accepted as they stand.
                        if (v.name.trimmed().isEmpty())
                            return fail(tr("变量没有名称"));
                        report.variables.append(v);
                    } else {
                        m_xml.skipCurrentElement();
                    }
                }
            } else if (name == QLatin1String("Bands")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == QLatin1String("Band")) {
                        ReportBand band;
                        if (!readBand(&band))
                            return false;
                        report.bands.append(band);
                    } else {
                        m_xml.skipCurrentElement();
                    }
                }
            } else {
                m_xml.skipCurrentElement(); // written by a later version: ignored
            }
            if (m_xml.hasError())
                return xmlFailed();
        }
        if (m_xml.hasError())
            return xmlFailed();
        // Anything after the root element must still be well-formed.
        while (!m_xml.atEnd())
            m_xml.readNext();
        if (m_xml.hasError())
            return xmlFailed();

        // Ids that are missing, non-positive or duplicated in the file are replaced here, so the
        // loaded template keeps Report's unique-id rule.
        report.assignIds();
        *out = std::move(report);
        return true;
    }

    QString error() const { return m_error; }
    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }

private:
    // Only the first message and its position are kept; later failures while unwinding leave them
    // alone. Always returns false, so callers can return fail(...) directly.
    bool fail(const QString &message)
    {
        if (m_error.isEmpty()) {
            m_error = message;
            m_line = m_xml.lineNumber();
            m_column = m_xml.columnNumber();
        }
        return false;
    }

    bool xmlFailed()
    {
        QString detail = m_xml.errorString();
        // A truncated file is reported as incomplete, with the reader's own message inside.
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            detail = tr("文件不完整（%1）").arg(detail);
        return fail(detail);
    }

    bool doubleAttr(const QXmlStreamAttributes &a, const QString &name, double *out, double fallback)
    {
        // A missing or blank attribute takes the fallback. Otherwise the trimmed text must parse
        // as a double, and infinity or NaN fail even when they parse.
        if (!a.hasAttribute(name) || a.value(name).trimmed().isEmpty()) {
            *out = fallback;
            return true;
        }
        bool ok = false;
        const double v = a.value(name).toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(tr("属性 %1 的值“%2”不是数字").arg(name, a.value(name).toString()));
        *out = v;
        return true;
    }

    bool intAttr(const QXmlStreamAttributes &a, const QString &name, int *out, int fallback)
    {
        if (!a.hasAttribute(name) || a.value(name).trimmed().isEmpty()) {
            *out = fallback;
            return true;
        }
        bool ok = false;
        // Parsed with toInt, so a fraction such as `2.5`, or a value outside the int range, fails
        // instead of being truncated.
        const int v = a.value(name).toString().trimmed().toInt(&ok);
        if (!ok)
            return fail(tr("属性 %1 的值“%2”不是整数").arg(name, a.value(name).toString()));
        *out = v;
        return true;
    }

    bool boolAttr(const QXmlStreamAttributes &a, const QString &name, bool *out, bool fallback)
    {
        if (!a.hasAttribute(name) || a.value(name).trimmed().isEmpty()) {
            *out = fallback;
            return true;
        }
        const QString v = a.value(name).toString().trimmed().toLower();
        // Accepts true/false or 1/0 in any case; anything else, such as `yes`, fails.
        if (v == QLatin1String("true") || v == QLatin1String("1")) {
            *out = true;
        } else if (v == QLatin1String("false") || v == QLatin1String("0")) {
            *out = false;
        } else {
            return fail(tr("属性 %1 的值“%2”应为 true 或 false").arg(name, a.value(name).toString()));
        }
        return true;
    }

    bool colorAttr(const QXmlStreamAttributes &a, const QString &name, QColor *out, const QColor &fallback)
    {
        // Three cases: an absent attribute keeps the fallback; a blank one means an invalid
        // colour, i.e. no colour; otherwise QColor::fromString must accept the text, e.g. #336699
        // or a named colour.
        if (!a.hasAttribute(name)) {
            *out = fallback;
            return true;
        }
        const QString v = a.value(name).toString().trimmed();
        if (v.isEmpty()) {
            *out = QColor();
            return true;
        }
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            return fail(tr("属性 %1 的值“%2”不是颜色").arg(name, v));
        *out = c;
        return true;
    }

    // Starts from a default ReportPage, so a missing paper attribute means A4 and missing margins
    // keep their defaults. The result is written to *page only when every check passes.
    bool readPage(ReportPage *page)
    {
        const auto a = m_xml.attributes();
        ReportPage p;
        const QString paper = a.value(QStringLiteral("paper")).toString().trimmed();
        if (!paper.isEmpty() && !paperFromKey(paper, &p.paper))
            return fail(tr("未知的纸张“%1”").arg(paper));
        // w and h default to 0, so a Custom paper without them fails the positive-size check. For
        // standard paper they are still parsed, so a bad number fails, but their values are then
        // unused.
        double w = 0, h = 0;
        if (!doubleAttr(a, QStringLiteral("width"), &w, 0) || !doubleAttr(a, QStringLiteral("height"), &h, 0))
            return false;
        if (p.paper == QPageSize::Custom) {
            if (w <= 0 || h <= 0)
                return fail(tr("自定义纸张需要正的宽度和高度"));
            if (w > ReportXml::kMaxLength || h > ReportXml::kMaxLength)
                return fail(tr("纸张尺寸 %1 × %2 毫米超过了 %3 毫米").arg(w).arg(h).arg(ReportXml::kMaxLength));
            p.customSize = QSizeF(w, h);
        }
        const QString orientation = a.value(QStringLiteral("orientation")).toString().trimmed();
        // Orientation is case-insensitive, and an empty value means Portrait.
        if (orientation.compare(QLatin1String("Landscape"), Qt::CaseInsensitive) == 0)
            p.orientation = QPageLayout::Landscape;
        else if (orientation.isEmpty() || orientation.compare(QLatin1String("Portrait"), Qt::CaseInsensitive) == 0)
            p.orientation = QPageLayout::Portrait;
        else
            return fail(tr("未知的纸张方向“%1”").arg(orientation));
        if (!doubleAttr(a, QStringLiteral("left"), &p.marginLeft, p.marginLeft)
            || !doubleAttr(a, QStringLiteral("top"), &p.marginTop, p.marginTop)
            || !doubleAttr(a, QStringLiteral("right"), &p.marginRight, p.marginRight)
            || !doubleAttr(a, QStringLiteral("bottom"), &p.marginBottom, p.marginBottom))
            return false;
        // Margins are checked against the sheet as it lies, so in landscape left plus right is
        // compared with the longer side. Example: Custom 100 x 50 in portrait with left 60 and
        // right 40 fails, because 100 is not less than 100.
        const QSizeF sheet = p.sheetSize();
        if (p.marginLeft < 0 || p.marginTop < 0 || p.marginRight < 0 || p.marginBottom < 0
            || std::max({p.marginLeft, p.marginTop, p.marginRight, p.marginBottom}) > ReportXml::kMaxLength
            || p.marginLeft + p.marginRight >= sheet.width() || p.marginTop + p.marginBottom >= sheet.height())
            return fail(tr("页边距不合理"));
        // Page has no children that are read; skipping moves the reader past its end tag, so read
        // continues with the next sibling.
        m_xml.skipCurrentElement();
        *page = p;
        return true;
    }

    // kind is required, and a missing or unknown word fails. Every text attribute except name is
    // trimmed.
    bool readBand(ReportBand *out)
    {
        const auto a = m_xml.attributes();
        ReportBand b;
        const QString kind = a.value(QStringLiteral("kind")).toString();
        if (!ReportBand::kindFromName(kind, &b.kind))
            return fail(tr("未知的带区类型“%1”").arg(kind));
        b.name = a.value(QStringLiteral("name")).toString();
        b.dataSource = a.value(QStringLiteral("dataSource")).toString().trimmed();
        b.condition = a.value(QStringLiteral("condition")).toString().trimmed();
        b.masterKey = a.value(QStringLiteral("masterKey")).toString().trimmed();
        b.detailKey = a.value(QStringLiteral("detailKey")).toString().trimmed();
        // Numeric and boolean attributes fall back to the defaults of a fresh ReportBand. A
        // missing id reads as 0, and assignIds gives the band an id later.
        if (!intAttr(a, QStringLiteral("id"), &b.id, 0) || !doubleAttr(a, QStringLiteral("height"), &b.height, b.height)
            || !intAttr(a, QStringLiteral("rowCount"), &b.rowCount, b.rowCount)
            || !intAttr(a, QStringLiteral("columns"), &b.columns, b.columns)
            || !doubleAttr(a, QStringLiteral("columnWidth"), &b.columnWidth, b.columnWidth)
            || !doubleAttr(a, QStringLiteral("columnGap"), &b.columnGap, b.columnGap)
            || !boolAttr(a, QStringLiteral("startNewPage"), &b.startNewPage, b.startNewPage)
            || !boolAttr(a, QStringLiteral("printOnFirstPage"), &b.printOnFirstPage, b.printOnFirstPage)
            || !boolAttr(a, QStringLiteral("printIfEmpty"), &b.printIfEmpty, b.printIfEmpty))
            return false;
        // The range checks run after all attributes have parsed, so a malformed number is reported
        // before an out-of-range one. Height and rowCount may be 0; columns must lie in
        // 1..kMaxColumns.
        if (b.height < 0)
            return fail(tr("带区高度不能为负数"));
        if (b.height > ReportXml::kMaxLength)
            return fail(tr("带区高度 %1 毫米超过了 %2 毫米").arg(b.height).arg(ReportXml::kMaxLength));
        if (b.columns < 1 || b.columns > ReportXml::kMaxColumns)
            return fail(tr("列数应在 1 到 %1 之间").arg(ReportXml::kMaxColumns));
        if (b.rowCount < 0)
            return fail(tr("行数不能为负数"));
        if (b.rowCount > ReportXml::kMaxRowCount)
            return fail(tr("行数 %1 超过了 %2").arg(b.rowCount).arg(ReportXml::kMaxRowCount));
        if (b.columnWidth < 0 || b.columnGap < 0)
            return fail(tr("列宽和列距不能为负数"));
        if (b.columnWidth > ReportXml::kMaxLength || b.columnGap > ReportXml::kMaxLength)
            return fail(tr("列宽或列距超过了 %1 毫米").arg(ReportXml::kMaxLength));

        // Only Object children are read; any other child is skipped together with its contents.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("Object")) {
                ReportObject o;
                if (!readObject(&o))
                    return false;
                b.objects.append(o);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError())
            return xmlFailed();
        *out = std::move(b);
        return true;
    }

    // Same pattern as readBand: a required kind, attributes with fallbacks, range checks, then
    // children. A missing id reads as 0 for assignIds to replace.
    bool readObject(ReportObject *out)
    {
        const auto a = m_xml.attributes();
        ReportObject o;
        const QString kind = a.value(QStringLiteral("kind")).toString();
        if (!ReportObject::kindFromName(kind, &o.kind))
            return fail(tr("未知的对象类型“%1”").arg(kind));
        o.name = a.value(QStringLiteral("name")).toString();
        double x = 0, y = 0, w = 0, h = 0;
        if (!intAttr(a, QStringLiteral("id"), &o.id, 0) || !doubleAttr(a, QStringLiteral("x"), &x, 0)
            || !doubleAttr(a, QStringLiteral("y"), &y, 0) || !doubleAttr(a, QStringLiteral("width"), &w, 0)
            || !doubleAttr(a, QStringLiteral("height"), &h, 0)
            || !boolAttr(a, QStringLiteral("expressions"), &o.allowExpressions, o.allowExpressions)
            || !boolAttr(a, QStringLiteral("wordWrap"), &o.wordWrap, o.wordWrap)
            || !colorAttr(a, QStringLiteral("textColor"), &o.textColor, o.textColor)
            || !doubleAttr(a, QStringLiteral("frameWidth"), &o.frameWidth, o.frameWidth)
            || !colorAttr(a, QStringLiteral("frameColor"), &o.frameColor, o.frameColor)
            || !colorAttr(a, QStringLiteral("fill"), &o.fillColor, o.fillColor)
            || !boolAttr(a, QStringLiteral("keepAspect"), &o.keepAspect, o.keepAspect)
            || !boolAttr(a, QStringLiteral("showText"), &o.showText, o.showText))
            return false;
        // Lines may run in any direction; boxes may not be inside out.
        if (o.kind != ReportObject::Line && (w < 0 || h < 0))
            return fail(tr("对象“%1”的宽度或高度为负数").arg(o.name));
        if (o.frameWidth < 0)
            return fail(tr("边框宽度不能为负数"));
        if (o.frameWidth > ReportXml::kMaxFrameWidth)
            return fail(tr("边框宽度 %1 超过了 %2 毫米").arg(o.frameWidth).arg(ReportXml::kMaxFrameWidth));
        // x, y, width and height must each stay within plus or minus kMaxLength; negative
        // positions are allowed.
        for (const double v : {x, y, w, h}) {
            if (std::abs(v) > ReportXml::kMaxLength)
                return fail(tr("对象“%1”的位置或尺寸超过了 %2 毫米").arg(o.name).arg(ReportXml::kMaxLength));
        }
        o.geometry = QRectF(x, y, w, h);

        // Alignment is replaced only when halign or valign is present. If only one is given, the
        // other half takes left or center.
        if (a.hasAttribute(QStringLiteral("halign")) || a.hasAttribute(QStringLiteral("valign"))) {
            Qt::Alignment al;
            const QString h = a.value(QStringLiteral("halign")).toString().trimmed().toLower();
            if (h.isEmpty() || h == QLatin1String("left"))
                al |= Qt::AlignLeft;
            else if (h == QLatin1String("center"))
                al |= Qt::AlignHCenter;
            else if (h == QLatin1String("right"))
                al |= Qt::AlignRight;
            else if (h == QLatin1String("justify"))
                al |= Qt::AlignJustify;
            else
                return fail(tr("未知的水平对齐“%1”").arg(h));
            const QString v = a.value(QStringLiteral("valign")).toString().trimmed().toLower();
            if (v.isEmpty() || v == QLatin1String("center"))
                al |= Qt::AlignVCenter;
            else if (v == QLatin1String("top"))
                al |= Qt::AlignTop;
            else if (v == QLatin1String("bottom"))
                al |= Qt::AlignBottom;
            else
                return fail(tr("未知的垂直对齐“%1”").arg(v));
            o.alignment = al;
        }

        if (a.hasAttribute(QStringLiteral("frame"))) {
            int sides = 0;
            // The text is lowercased and split on commas, and each part is trimmed. `none` adds
            // nothing, so `none,left` means left only, and an empty attribute gives no frame.
            const QStringList parts = a.value(QStringLiteral("frame")).toString().toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString part : parts) {
                part = part.trimmed();
                if (part == QLatin1String("none"))
                    continue;
                if (part == QLatin1String("all"))
                    sides |= ReportObject::FrameAll;
                else if (part == QLatin1String("left"))
                    sides |= ReportObject::FrameLeft;
                else if (part == QLatin1String("top"))
                    sides |= ReportObject::FrameTop;
                else if (part == QLatin1String("right"))
                    sides |= ReportObject::FrameRight;
                else if (part == QLatin1String("bottom"))
                    sides |= ReportObject::FrameBottom;
                else
                    return fail(tr("未知的边框“%1”").arg(part));
            }
            o.frameSides = sides;
        }

        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("Text")) {
                // A repeated Text child replaces the earlier text.
                o.text = m_xml.readElementText();
            } else if (name == QLatin1String("Font")) {
                const auto fa = m_xml.attributes();
                if (fa.hasAttribute(QStringLiteral("family")))
                    o.font.family = fa.value(QStringLiteral("family")).toString();
                // bold, italic and underline fall back to false rather than to the current value.
                // family changes only when the attribute is present, even if it is empty.
                if (!doubleAttr(fa, QStringLiteral("size"), &o.font.pointSize, o.font.pointSize)
                    || !boolAttr(fa, QStringLiteral("bold"), &o.font.bold, false)
                    || !boolAttr(fa, QStringLiteral("italic"), &o.font.italic, false)
                    || !boolAttr(fa, QStringLiteral("underline"), &o.font.underline, false))
                    return false;
                // Font size must be above 0 and at most kMaxFontSize.
                if (o.font.pointSize <= 0 || o.font.pointSize > ReportXml::kMaxFontSize)
                    return fail(tr("字号 %1 不合理").arg(o.font.pointSize));
                // After the attributes are read, skipping ends the Font element so that the loop
                // moves on to the next sibling.
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("Format")) {
                const auto fa = m_xml.attributes();
                const QString k = fa.value(QStringLiteral("kind")).toString().trimmed().toLower();
                if (k.isEmpty() || k == QLatin1String("none"))
                    o.format.kind = ReportDisplayFormat::None;
                else if (k == QLatin1String("number"))
                    o.format.kind = ReportDisplayFormat::Number;
                else if (k == QLatin1String("date"))
                    o.format.kind = ReportDisplayFormat::Date;
                else if (k == QLatin1String("text"))
                    o.format.kind = ReportDisplayFormat::Text;
                else
                    return fail(tr("未知的显示格式“%1”").arg(k));
                // The pattern is kept untrimmed, so leading or trailing spaces in it survive.
                o.format.pattern = fa.value(QStringLiteral("pattern")).toString();
                m_xml.skipCurrentElement();
            } else {
                m_xml.skipCurrentElement();
            }
            // Checking after each child stops at the first malformed one.
            if (m_xml.hasError())
                return xmlFailed();
        }
        if (m_xml.hasError())
            return xmlFailed();
        *out = std::move(o);
        return true;
    }

    // Stream reader over the bytes given to the constructor.
    QXmlStreamReader m_xml;
    // Empty until the first fail call.
    QString m_error;
    // Line and column of the first error, taken from the reader when fail first ran.
    qint64 m_line = 0;
    qint64 m_column = 0;
};

} // namespace

QByteArray ReportXml::toXml(const Report &report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The document is written with a two-space indent. Attributes are always written, even empty
    // ones, so every field is stated in the file.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    w.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    w.writeAttribute(QStringLiteral("title"), report.title);

    const ReportPage &p = report.page;
    w.writeStartElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("paper"), paperKey(p.paper));
    // width and height are written only for Custom paper, matching readPage, which uses them only
    // then.
    if (p.paper == QPageSize::Custom) {
        w.writeAttribute(QStringLiteral("width"), num(p.customSize.width()));
        w.writeAttribute(QStringLiteral("height"), num(p.customSize.height()));
    }
    w.writeAttribute(QStringLiteral("orientation"),
                     p.orientation == QPageLayout::Landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
    w.writeAttribute(QStringLiteral("left"), num(p.marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(p.marginTop));
    w.writeAttribute(QStringLiteral("right"), num(p.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(p.marginBottom));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Variables"));
    for (const ReportVariable &v : report.variables) {
        w.writeStartElement(QStringLiteral("Variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        w.writeCharacters(v.value);
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Bands"));
    for (const ReportBand &b : report.bands)
        writeBand(w, b);
    w.writeEndElement();

    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool ReportXml::writeFile(const QString &fileName, const Report &report, QString *error)
{
    // QSaveFile replaces the target only when commit succeeds, so a failed save leaves the old
    // file in place. error may be null.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = tr("无法写入报表模板“%1”：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    file.write(toXml(report));
    if (!file.commit()) {
        if (error)
            *error = tr("无法写入报表模板“%1”：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    return true;
}

// *report changes only on success. The error text wraps the reader's message with its line and
// column, and names the file when fileName is not empty.
bool ReportXml::fromXml(const QByteArray &xml, Report *report, QString *error, const QString &fileName)
{
    Reader reader(xml);
    Report parsed;
    if (reader.read(&parsed)) {
        *report = std::move(parsed);
        return true;
    }
    if (error) {
        const QString where = tr("第 %1 行，第 %2 列").arg(reader.line()).arg(reader.column());
        if (fileName.isEmpty())
            *error = tr("报表模板已损坏（%1）：%2").arg(where, reader.error());
        else
            *error = tr("报表模板“%1”已损坏（%2）：%3").arg(fileName, where, reader.error());
    }
    return false;
}

bool ReportXml::readFile(const QString &fileName, Report *report, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = tr("无法打开报表模板“%1”：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    // Files larger than kMaxFileSize are refused before any reading, and the read itself is capped
    // at the same size.
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = tr("报表模板“%1”已损坏：文件大小 %2 字节超过了 %3 字节")
                         .arg(QFileInfo(fileName).fileName())
                         .arg(file.size())
                         .arg(kMaxFileSize);
        return false;
    }
    return fromXml(file.read(kMaxFileSize), report, error, QFileInfo(fileName).fileName());
}

} // namespace toreval
