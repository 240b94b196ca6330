/*
 * Reads an .xlsx workbook one part at a time through ZipXml. open() follows the package relations
 * to the workbook part, records its styles and shared-text parts, and lists each sheet's name and
 * part path. readSheet() needs open() first. It loads the styles (which cell styles show dates)
 * and the shared texts once, then streams the sheet's XML and hands each finished cell to
 * SheetCells as a QVariant. Shared texts are kept as one concatenated string plus start offsets,
 * and sharedText() slices and caches items on demand.
 */
#include "XlsxWorkbook.h"

#include "io/ZipXml.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>

#include <cmath>
#include <map>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SheetReader", text);
}

// 0: the number format shows no date; 1: a date; 2: a date with a time of day.
quint8 dateKindOfCode(const QString &code)
{
    // Literal text is dropped before the letters are judged: quoted runs, the character after \, _
    // or *, and bracketed sections. For example "[Red]0.00" keeps only "0.00", so the d of Red
    // does not make it a date, and "[h]:mm" keeps ":mm", which gives 0.
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (ch == QLatin1Char('['))
            ++bracket;
        else if (ch == QLatin1Char(']'))
            bracket = std::max(0, bracket - 1);
        else if (bracket == 0)
            plain += ch.toLower();
    }
    // "general" contains an e, so it must be ruled out before the letter test.
    if (plain.contains(QLatin1String("general")))
        return 0;
    // A code with none of y, d or e is no date even if it has times: "mm:ss" gives 0, "yyyy-mm-dd"
    // gives 1 and "d/m/yy h:mm" gives 2.
    if (!plain.contains(QLatin1Char('y')) && !plain.contains(QLatin1Char('d')) && !plain.contains(QLatin1Char('e')))
        return 0;
    return plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s')) ? 2 : 1;
}

// The built-in number formats that show dates (those of the Chinese edition included).
quint8 dateKindOfBuiltin(qint64 id)
{
    // Ids outside these ranges, apart from 22, show no date.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return 1;
    return id == 22 ? 2 : 0;
}

// Matches on the local name only, so a namespaced attribute with the same name also counts; the
// first match wins, and an absent attribute gives an empty string.
QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return QString();
}

bool isElement(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.name() == name;
}

// "B7" -> row 6, column 1. Letters and digits beyond any sheet give a position beyond the limits.
bool parseReference(QStringView ref, qint64 *row, qint64 *column)
{
    // Worked example: "$AB$12" gives c = 1*26 + 2 = 28 and r = 12, so column 27 and row 11.
    qint64 c = 0, r = 0;
    qsizetype i = 0;
    if (i < ref.size() && ref.at(i) == QLatin1Char('$'))
        ++i;
    const qsizetype letters = i;
    // Only ASCII letters count. Both counters are capped at 2^40 so long inputs cannot overflow;
    // the caller's position check then rejects them.
    for (; i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128; ++i)
        c = std::min<qint64>(c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1), qint64(1) << 40);
    if (i == letters)
        return false;
    if (i < ref.size() && ref.at(i) == QLatin1Char('$'))
        ++i;
    const qsizetype digits = i;
    for (; i < ref.size() && ref.at(i).isDigit(); ++i)
        r = std::min<qint64>(r * 10 + ref.at(i).digitValue(), qint64(1) << 40);
    // Rejects a reference with no digits, with anything after the digits (such as "A1:B2"), or
    // with row 0.
    if (i == digits || i != ref.size() || r == 0)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

} // namespace

// The zip reader gets the uncompressed-size limit, so oversized entries are bounded while they are
// read.
XlsxWorkbook::XlsxWorkbook(const SheetLimits &limits) : m_limits(limits), m_zip(limits.maxUncompressed) {}

// Example: from "xl/workbook.xml", target "worksheets/sheet1.xml" becomes
// "xl/worksheets/sheet1.xml". A leading '/' is taken from the package root instead, and cleanPath
// folds any "..".
QString XlsxWorkbook::resolve(const QString &from, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const qsizetype slash = from.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : from.left(slash + 1);
    return QDir::cleanPath(folder + target);
}

bool XlsxWorkbook::readRelations(const QString &part, QHash<QString, std::pair<QString, QString>> *byId,
                                 QString *error)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The package itself, part "", gives
    // "_rels/.rels", because lastIndexOf returns -1 and both slices are empty.
    const QString rels = part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    // A part without a relations file is not an error; byId is left unchanged.
    if (m_zip.find(rels).isEmpty())
        return true;
    return readZipXml(
        m_zip, rels,
        [&](QXmlStreamReader &xml) {
            // Each Id maps to its Type and its resolved Target. A repeated Id replaces the earlier
            // entry.
            if (xml.isStartElement() && isElement(xml, QLatin1StringView("Relationship")))
                byId->insert(attribute(xml, QLatin1StringView("Id")),
                             {attribute(xml, QLatin1StringView("Type")),
                              resolve(part, attribute(xml, QLatin1StringView("Target")))});
            return XmlStep::Continue;
        },
        error);
}

bool XlsxWorkbook::open(const QString &file, QString *error)
{
    if (!m_zip.open(file, error))
        return false;
    // The workbook part is named by the package's relations.
    QHash<QString, std::pair<QString, QString>> package;
    if (!readRelations(QStringLiteral(""), &package, error))
        return false;
    // This path is the fallback used when no package relation has an officeDocument type.
    QString workbook = QStringLiteral("xl/workbook.xml");
    for (const auto &[type, target] : package)
        if (type.endsWith(QLatin1String("/officeDocument")))
            workbook = target;
    // An empty find result is treated as the entry being absent.
    if (m_zip.find(workbook).isEmpty()) {
        if (error)
            *error = tr("不是可以读取的 Excel 工作簿（缺少 %1）").arg(workbook);
        return false;
    }
    QHash<QString, std::pair<QString, QString>> relations;
    if (!readRelations(workbook, &relations, error))
        return false;
    for (const auto &[type, target] : relations) {
        if (type.endsWith(QLatin1String("/styles")))
            m_stylesPart = target;
        else if (type.endsWith(QLatin1String("/sharedStrings")))
            m_sharedPart = target;
    }
    QStringList ids;
    if (!readZipXml(
            m_zip, workbook,
            [&](QXmlStreamReader &xml) {
                if (!xml.isStartElement())
                    return XmlStep::Continue;
                // date1904 is accepted as "1" or "true" in any case; the flag decides the date
                // origin in number().
                if (isElement(xml, QLatin1StringView("workbookPr"))) {
                    const QString v = attribute(xml, QLatin1StringView("date1904")).toLower();
                    m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (isElement(xml, QLatin1StringView("sheet"))) {
                    m_names << attribute(xml, QLatin1StringView("name"));
                    QString id;
                    // The sheet's relationship id is taken from a namespaced "id" attribute. A
                    // sheet without one keeps an empty id, which maps to an empty part path that
                    // readSheet() reports as missing.
                    for (const QXmlStreamAttribute &a : xml.attributes())
                        if (a.name() == QLatin1StringView("id") && !a.namespaceUri().isEmpty())
                            id = a.value().toString();
                    ids << id;
                } else if (isElement(xml, QLatin1StringView("sheets"))) {
                    // Starting a sheets element clears both lists, which keeps names and ids
                    // paired by index.
                    m_names.clear();
                    ids.clear();
                }
                return XmlStep::Continue;
            },
            error))
        return false;
    for (const QString &id : ids)
        m_sheetParts << relations.value(id).second;
    return true;
}

bool XlsxWorkbook::readStyles(QString *error)
{
    // The flag is set before parsing, so every later call returns true at once, whatever the first
    // outcome was.
    if (m_stylesRead)
        return true;
    m_stylesRead = true;
    if (m_stylesPart.isEmpty() || m_zip.find(m_stylesPart).isEmpty())
        return true;
    std::map<qint64, QString> codes;
    std::vector<qint64> formats;
    int inCellXfs = 0;
    const bool ok = readZipXml(
        m_zip, m_stylesPart,
        [&](QXmlStreamReader &xml) {
            // inCellXfs: 1 directly inside cellXfs, deeper below it, 0 outside.
            if (xml.isStartElement()) {
                if (isElement(xml, QLatin1StringView("numFmt"))) {
                    codes[attribute(xml, QLatin1StringView("numFmtId")).toLongLong()] =
                        attribute(xml, QLatin1StringView("formatCode"));
                } else if (isElement(xml, QLatin1StringView("cellXfs"))) {
                    inCellXfs = 1;
                } else if (inCellXfs > 0) {
                    // Only xf elements directly under cellXfs are counted, so a position in
                    // formats equals the s index that cells use.
                    if (inCellXfs == 1 && isElement(xml, QLatin1StringView("xf")))
                        formats.push_back(attribute(xml, QLatin1StringView("numFmtId")).toLongLong());
                    ++inCellXfs;
                }
                // Parsing stops once the number of styles exceeds the cell limit.
                if (qint64(formats.size()) > m_limits.maxCells) {
                    if (error)
                        *error = tr("工作簿的单元格格式过多，无法读取");
                    return XmlStep::Fail;
                }
            } else if (xml.isEndElement() && inCellXfs > 0) {
                --inCellXfs;
            }
            return XmlStep::Continue;
        },
        error);
    // This also runs after a failed parse, using whatever was read. A custom code for the id wins
    // over the built-in table: numFmtId 14 with no numFmt gives 1, while 164 with "0.00" gives 0.
    for (qint64 id : formats) {
        const auto code = codes.find(id);
        m_styleDates.push_back(code != codes.end() ? dateKindOfCode(code->second) : dateKindOfBuiltin(id));
    }
    return ok;
}

bool XlsxWorkbook::readSharedTexts(QString *error)
{
    if (m_sharedRead)
        return true;
    m_sharedRead = true;
    if (m_sharedPart.isEmpty() || m_zip.find(m_sharedPart).isEmpty())
        return true;
    // The text of an item is that of its runs; phonetic guides (rPh) are no part of it.
    bool inItem = false, inText = false;
    // Counts nested rPh depth, so t elements inside phonetic guides add no text.
    int phonetic = 0;
    qsizetype start = 0;
    return readZipXml(
        m_zip, m_sharedPart,
        [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                if (isElement(xml, QLatin1StringView("si"))) {
                    inItem = true;
                    // The item's offset is recorded when the item opens; it enters m_sharedStarts
                    // only when the item closes.
                    start = m_shared.size();
                } else if (isElement(xml, QLatin1StringView("rPh"))) {
                    ++phonetic;
                } else if (inItem && phonetic == 0 && isElement(xml, QLatin1StringView("t"))) {
                    inText = true;
                }
            } else if (xml.isEndElement()) {
                if (isElement(xml, QLatin1StringView("t"))) {
                    inText = false;
                } else if (isElement(xml, QLatin1StringView("rPh"))) {
                    --phonetic;
                } else if (isElement(xml, QLatin1StringView("si"))) {
                    inItem = false;
                    // Example: the items "ab", "" and "c" give m_shared "abc" and starts 0, 2, 2.
                    m_sharedStarts.push_back(start);
                    if (qint64(m_sharedStarts.size()) > m_limits.maxCells) {
                        if (error)
                            *error = tr("工作簿的共享文本超过 %1 条，无法读取").arg(m_limits.maxCells);
                        return XmlStep::Fail;
                    }
                }
            } else if (xml.isCharacters() && inText) {
                m_shared += xml.text();
            }
            return XmlStep::Continue;
        },
        error);
}

QVariant XlsxWorkbook::sharedText(qint64 index)
{
    if (index < 0 || index >= qint64(m_sharedStarts.size()))
        return CellError::make(QStringLiteral("#%1").arg(index), tr("工作簿中没有这条共享文本"));
    // Texts already sliced are returned from m_sharedInUse, so repeated references reuse one
    // string.
    const auto it = m_sharedInUse.constFind(index);
    if (it != m_sharedInUse.constEnd())
        return *it;
    const qsizetype from = m_sharedStarts[size_t(index)];
    // An item ends where the next one starts, and the last one at the end of m_shared. With starts
    // 0, 2, 2, index 1 spans 2 to 2 ("") and index 2 spans 2 to 3 ("c").
    const qsizetype to = size_t(index) + 1 < m_sharedStarts.size() ? m_sharedStarts[size_t(index) + 1] : m_shared.size();
    const QString text = m_shared.mid(from, to - from);
    m_sharedInUse.insert(index, text);
    return text;
}

QVariant XlsxWorkbook::number(double value, qint64 style) const
{
    if (!std::isfinite(value))
        return value;
    // A style of -1 or beyond the table counts as kind 0, so the value stays a plain number.
    const quint8 kind = style >= 0 && style < qint64(m_styleDates.size()) ? m_styleDates[size_t(style)] : 0;
    // Negative values and values of 2958466 or more stay numbers.
    if (kind == 0 || value < 0 || value >= 2958466)
        return value;
    // Days since the workbook's origin; the 1900 system counts the non-existent 1900-02-29.
    const QDate origin = m_date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const double days = std::floor(value);
    const QDate date = origin.addDays(qint64(days));
    // The fraction of the day is rounded to whole seconds: 0.5 gives 43200, which is 12:00.
    const int seconds = int(std::lround((value - days) * 86400.0));
    // A fraction that rounds to 0 or to a full 86400 seconds, or any kind-1 style, gives only the
    // date.
    if (kind == 2 && seconds > 0 && seconds < 86400)
        return QDateTime(date, QTime(0, 0).addSecs(seconds));
    return date;
}

bool XlsxWorkbook::readSheet(int index, SheetCells *cells, QString *error)
{
    if (index < 0 || index >= m_sheetParts.size() || m_zip.find(m_sheetParts.at(index)).isEmpty()) {
        if (error)
            *error = tr("工作簿中缺少工作表“%1”的内容").arg(m_names.value(index));
        return false;
    }
    // Styles and shared texts must be loaded before the cells, because cellValue uses both.
    if (!readStyles(error) || !readSharedTexts(error))
        return false;

    enum class Part { None, Formula, Value, InlineText };
    enum class Type { Number, Shared, Inline, Text, Boolean, Error, Date };
    // rowIndex starts at -1 so that a first row without r becomes row 0.
    qint64 rowIndex = -1, nextColumn = 0;
    qint64 row = 0, column = 0, style = -1;
    Type type = Type::Number;
    QString formula, value, inlineText;
    bool inData = false, inCell = false, hasFormula = false, hasValue = false, inInline = false;
    int phonetic = 0;
    Part part = Part::None;
    // Evaluated when a c element closes, from the state collected while the cell was open.
    const auto cellValue = [&]() -> QVariant {
        // Inline text is checked first, so a formula on an inline-string cell is ignored.
        if (type == Type::Inline)
            return cells->boundedText(inlineText);
        // A formula without a stored result becomes an error that shows "=" and the formula.
        if (hasFormula && !hasValue)
            return CellError::make(QStringLiteral("=") + formula, tr("公式没有保存计算结果"));
        if (!hasValue)
            return QVariant();
        const QStringView trimmed = QStringView(value).trimmed();
        switch (type) {
        case Type::Shared:
            return sharedText(trimmed.toLongLong());
        case Type::Text:
            return cells->boundedText(value);
        case Type::Boolean:
            return trimmed == QLatin1String("1") || trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        case Type::Error:
            return CellError::make(value, tr("单元格是错误值 %1").arg(value));
        case Type::Date:
            return SheetCells::isoDate(trimmed.toString());
        default:
            break;
        }
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
        // An empty or blank value gives an empty cell rather than a parse error.
        if (trimmed.isEmpty())
            return QVariant();
        if (!ok || !std::isfinite(number))
            return CellError::make(value, std::isfinite(number) ? tr("不是数值") : tr("数值不是有限数"));
        // The number still passes through number(), so a date style turns it into a date.
        return this->number(number, style);
    };
    return readZipXml(
        m_zip, m_sheetParts.at(index),
        [&](QXmlStreamReader &xml) {
            if (xml.isStartElement()) {
                // Every element before sheetData is skipped.
                if (!inData) {
                    if (isElement(xml, QLatin1StringView("sheetData")))
                        inData = true;
                    return XmlStep::Continue;
                }
                if (isElement(xml, QLatin1StringView("row"))) {
                    const QStringView r = xml.attributes().value(QLatin1StringView("r"));
                    bool ok = false;
                    const qint64 number = r.toLongLong(&ok);
                    // A valid r sets the row directly; otherwise the row follows the previous one.
                    // For example r="3" and then a row without r give rows 2 and 3.
                    rowIndex = ok && number > 0 ? number - 1 : rowIndex + 1;
                    nextColumn = 0;
                    // Only explicit row numbers are checked here; the cells check their own
                    // positions.
                    if (ok && !cells->checkPosition(rowIndex, 0)) {
                        if (error)
                            *error = cells->error();
                        return XmlStep::Fail;
                    }
                } else if (isElement(xml, QLatin1StringView("c"))) {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    const QStringView ref = attributes.value(QLatin1StringView("r"));
                    // A cell without a usable reference takes the current row (0 if none has been
                    // seen) and the column after the previous cell.
                    if (ref.isEmpty() || !parseReference(ref, &row, &column)) {
                        row = std::max<qint64>(rowIndex, 0);
                        column = nextColumn;
                    }
                    if (!cells->checkPosition(row, column)) {
                        if (error)
                            *error = cells->error();
                        return XmlStep::Fail;
                    }
                    const QStringView s = attributes.value(QLatin1StringView("s"));
                    // A missing s gives -1, which number() treats as no date style.
                    style = s.isEmpty() ? -1 : s.toLongLong();
                    const QStringView t = attributes.value(QLatin1StringView("t"));
                    // Unknown t values are read as numbers.
                    type = t.isEmpty() || t == QLatin1String("n") ? Type::Number
                           : t == QLatin1String("s")              ? Type::Shared
                           : t == QLatin1String("inlineStr")      ? Type::Inline
                           : t == QLatin1String("str")            ? Type::Text
                           : t == QLatin1String("b")              ? Type::Boolean
                           : t == QLatin1String("e")              ? Type::Error
                           : t == QLatin1String("d")              ? Type::Date
                                                                  : Type::Number;
                    inCell = true;
                    // The per-cell state is reset here, so nothing carries over from the previous
                    // cell.
                    hasFormula = hasValue = inInline = false;
                    formula.truncate(0);
                    value.truncate(0);
                    inlineText.truncate(0);
                    phonetic = 0;
                } else if (inCell && isElement(xml, QLatin1StringView("f"))) {
                    hasFormula = true;
                    part = Part::Formula;
                } else if (inCell && isElement(xml, QLatin1StringView("v"))) {
                    hasValue = true;
                    part = Part::Value;
                } else if (inCell && isElement(xml, QLatin1StringView("is"))) {
                    inInline = true;
                } else if (inInline && isElement(xml, QLatin1StringView("rPh"))) {
                    ++phonetic;
                } else if (inInline && phonetic == 0 && isElement(xml, QLatin1StringView("t"))) {
                    part = Part::InlineText;
                }
            } else if (xml.isCharacters()) {
                // Characters go to whichever part is open. Because part returns to None after each
                // closing element, whitespace between elements is dropped.
                switch (part) {
                case Part::Formula:
                    formula += xml.text();
                    break;
                case Part::Value:
                    value += xml.text();
                    break;
                case Part::InlineText:
                    inlineText += xml.text();
                    break;
                case Part::None:
                    break;
                }
            } else if (xml.isEndElement() && inData) {
                if (isElement(xml, QLatin1StringView("c"))) {
                    inCell = false;
                    part = Part::None;
                    // nextColumn is set before the value is stored, so a following cell without a
                    // reference lands one column to the right.
                    nextColumn = column + 1;
                    if (!cells->set(row, column, cellValue())) {
                        if (error)
                            *error = cells->error();
                        return XmlStep::Fail;
                    }
                } else if (isElement(xml, QLatin1StringView("rPh"))) {
                    --phonetic;
                } else if (isElement(xml, QLatin1StringView("is"))) {
                    inInline = false;
                } else if (isElement(xml, QLatin1StringView("sheetData"))) {
                    return XmlStep::Stop; // nothing after the cells is read
                } else {
                    // Closing f, v, t or any other element ends the collection of characters.
                    part = Part::None;
                }
            }
            return XmlStep::Continue;
        },
        error);
}

} // namespace toreval
