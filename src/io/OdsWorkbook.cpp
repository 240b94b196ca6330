/*
 * Reads OpenDocument spreadsheets, giving the names of their tables and the cells of one table,
 * streamed from content.xml inside the zip. OdsWorkbook::open checks that the archive holds
 * content.xml. sheetNames and readSheet both run a ContentParser through readZipXml, which hands
 * each XML token to token. The parser tracks table, row and cell state, gathers each cell's
 * attributes and paragraph text, converts them in cellValue, and stores non-empty values in a
 * SheetCells, expanding row and column repeats. When no table is named, finish settles the choice:
 * the first table with rows below its headings, else the first non-empty table, else table 0.
 */
#include "OdsWorkbook.h"

#include "io/ZipXml.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <cmath>
#include <optional>

namespace toreval {

namespace {

// Uses the "SheetReader" context, so its messages are translated along with the sheet reader's.
QString tr(const char *text)
{
    return QCoreApplication::translate("SheetReader", text);
}

// The OpenDocument namespace URIs; elements are matched by URI, so the prefixes a document chooses
// do not matter.
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kCalcExt = QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");

bool is(const QXmlStreamReader &xml, const QString &ns, QLatin1StringView name)
{
    return xml.name() == name && xml.namespaceUri() == ns;
}

qint64 repeat(const QXmlStreamReader &xml, QLatin1StringView name)
{
    // A missing, zero or negative repeat count reads as 1, and a huge count is capped at 2^40, so
    // number-columns-repeated="1024" gives 1024.
    const qint64 n = xml.attributes().value(kTable, name).toLongLong();
    return std::clamp<qint64>(n, 1, qint64(1) << 40);
}

// The parse of content.xml: the names of the tables, and the cells of the one collected.
class ContentParser
{
public:
    // The limits are copied; out and error point to the caller's objects, which must outlive the
    // parse.
    ContentParser(const SheetLimits &limits, int wanted, SheetCells *out, QString *error)
        : m_limits(limits), m_wanted(wanted), m_out(out), m_error(error)
    {
    }
    // Every table name in document order, collected whichever table is read.
    QStringList names;
    // The index of the table whose cells went to the output, or -1 when none has been chosen.
    int chosen = -1;

    XmlStep token(QXmlStreamReader &xml);
    void finish();

private:
    void startCell(QXmlStreamReader &xml);
    QVariant cellValue() const;
    void appendText(QStringView text, bool fromData);
    XmlStep fail(const QString &error)
    {
        if (m_error)
            *m_error = error;
        return XmlStep::Fail;
    }

    SheetLimits m_limits;
    int m_wanted;
    SheetCells *m_out;
    QString *m_error;

    std::optional<SheetCells> m_current;  // the table being collected
    std::optional<SheetCells> m_fallback; // the first table holding anything (choosing by data)
    int m_fallbackIndex = -1;
    // Set once a table has been moved to the output, which stops later tables being collected when
    // no table was named.
    bool m_found = false;

    int m_ignore = 0; // depth inside an element whose text is no part of the cell
    bool m_inTable = false, m_inRow = false, m_inCell = false;
    // The current row and column positions and the repeat counts of the open row and cell.
    qint64 m_row = 0, m_rowRepeat = 1, m_column = 0, m_cellRepeat = 1;
    // The open row's non-empty cells, held until the row ends so that its row repeat can be
    // applied.
    QList<std::pair<qint64, QVariant>> m_rowCells;
    // The open cell's attribute values, reset by startCell for every cell.
    QString m_type, m_calcType, m_value, m_dateValue, m_booleanValue, m_stringValue, m_formula;
    bool m_hasStringValue = false;
    QString m_text;
    // m_paragraphs counts the cell's top-level paragraphs; m_inParagraph is the nesting depth of
    // the open paragraph.
    int m_paragraphs = 0, m_inParagraph = 0;
    bool m_spacePending = false;
};

void ContentParser::startCell(QXmlStreamReader &xml)
{
    // One parser handles every cell, so all per-cell state is reset here; covered cells take the
    // same path as ordinary ones.
    const QXmlStreamAttributes a = xml.attributes();
    m_inCell = true;
    m_cellRepeat = repeat(xml, QLatin1StringView("number-columns-repeated"));
    m_type = a.value(kOffice, QLatin1StringView("value-type")).toString();
    m_calcType = a.value(kCalcExt, QLatin1StringView("value-type")).toString();
    m_value = a.value(kOffice, QLatin1StringView("value")).toString();
    m_dateValue = a.value(kOffice, QLatin1StringView("date-value")).toString();
    m_booleanValue = a.value(kOffice, QLatin1StringView("boolean-value")).toString();
    // Presence is tracked apart from the value, because an empty string-value is a real value
    // while an absent one falls back to the paragraph text.
    m_hasStringValue = a.hasAttribute(kOffice, QLatin1StringView("string-value"));
    m_stringValue = a.value(kOffice, QLatin1StringView("string-value")).toString();
    m_formula = a.value(kTable, QLatin1StringView("formula")).toString();
    m_text.clear();
    m_paragraphs = 0;
    m_inParagraph = 0;
}

void ContentParser::appendText(QStringView text, bool fromData)
{
    if (m_text.size() > m_limits.maxTextLength)
        return; // already too long to be held: the cell reads as an error
    if (!fromData) {
        // Text from elements such as text:s, tab and line breaks is appended as it is and ends any
        // pending run of blanks.
        m_text += text;
        m_spacePending = false;
        return;
    }
    // In the character data of a paragraph, a run of blanks, tabs and line ends is one space,
    // and blanks at the start of the paragraph are no part of the text.
    for (const QChar ch : text) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // A blank adds one space only after some text and not after a line end: "  a   b "
            // becomes "a b ", with its trailing blank kept as one space.
            if (!m_spacePending && !m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n')))
                m_text += QLatin1Char(' ');
            m_spacePending = true;
        } else {
            m_text += ch;
            m_spacePending = false;
        }
    }
}

QVariant ContentParser::cellValue() const
{
    const QString &text = m_text;
    // The calcext error type is checked before the office value type, so an error wins over any
    // number shown.
    if (m_calcType == QLatin1String("error"))
        return CellError::make(text, tr("单元格是错误值 %1").arg(text));
    if (m_type == QLatin1String("float") || m_type == QLatin1String("percentage") ||
        m_type == QLatin1String("currency")) {
        // Number types read office:value, not the displayed text; a value that does not parse
        // leaves v at 0, which gives the "不是数值" message.
        bool ok = false;
        const double v = m_value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return CellError::make(m_value.isEmpty() ? text : m_value, std::isfinite(v) ? tr("不是数值") : tr("数值不是有限数"));
        return v;
    }
    if (m_type == QLatin1String("date"))
        return SheetCells::isoDate(m_dateValue);
    if (m_type == QLatin1String("boolean"))
        return m_booleanValue == QLatin1String("true") || m_booleanValue == QLatin1String("1");
    // A string-value attribute takes precedence over the paragraph text.
    if (m_type == QLatin1String("string") && m_hasStringValue)
        return m_stringValue;
    // A formula without a value type has no stored result; the "of:" prefix is removed from the
    // text that is shown.
    if (m_type.isEmpty() && !m_formula.isEmpty()) {
        const QString shown = m_formula.startsWith(QLatin1String("of:")) ? m_formula.mid(3) : m_formula;
        return CellError::make(shown, tr("公式没有保存计算结果"));
    }
    // Empty text gives an invalid QVariant, which token does not store.
    if (text.isEmpty())
        return QVariant();
    // Over-long text is shown as its first 40 characters followed by an ellipsis.
    if (text.size() > m_limits.maxTextLength)
        return CellError::make(text.left(40) + QStringLiteral("…"), tr("文本超过 %1 个字符").arg(m_limits.maxTextLength));
    return text;
}

XmlStep ContentParser::token(QXmlStreamReader &xml)
{
    // Inside an ignored element, only the nesting depth is tracked, so the matching end element
    // returns parsing to normal.
    if (m_ignore > 0) {
        if (xml.isStartElement())
            ++m_ignore;
        else if (xml.isEndElement())
            --m_ignore;
        return XmlStep::Continue;
    }
    // Sampled before this token is handled; true only while the current table is being collected.
    const bool collecting = m_current.has_value();
    if (xml.isStartElement()) {
        if (m_inCell) {
            // Annotations, drawings, notes and nested tables inside a cell are skipped whole.
            if (is(xml, kOffice, QLatin1StringView("annotation")) || xml.namespaceUri() == kDraw ||
                is(xml, kText, QLatin1StringView("note")) || is(xml, kTable, QLatin1StringView("table"))) {
                m_ignore = 1;
            } else if (is(xml, kText, QLatin1StringView("p")) || is(xml, kText, QLatin1StringView("h"))) {
                // Only an outermost paragraph counts; from the second one on, a line end separates
                // it from the text before.
                if (m_inParagraph == 0) {
                    if (m_paragraphs++ > 0)
                        appendText(u"\n", false);
                    m_spacePending = false;
                }
                ++m_inParagraph;
            } else if (is(xml, kText, QLatin1StringView("s"))) {
                const qint64 n = xml.attributes().value(kText, QLatin1StringView("c")).toLongLong();
                // A missing c gives one space; the upper clamp of limit + 1 keeps allocation
                // bounded while still tripping the too-long error.
                appendText(QString(int(std::clamp<qint64>(n, 1, m_limits.maxTextLength + 1)), QLatin1Char(' ')), false);
            } else if (is(xml, kText, QLatin1StringView("tab"))) {
                appendText(u"\t", false);
            } else if (is(xml, kText, QLatin1StringView("line-break"))) {
                appendText(u"\n", false);
            }
            return XmlStep::Continue;
        }
        if (is(xml, kTable, QLatin1StringView("table"))) {
            names << xml.attributes().value(kTable, QLatin1StringView("name")).toString();
            m_inTable = true;
            m_row = 0;
            const int index = int(names.size()) - 1;
            // A table is collected when its index is the one wanted, or, when none was named (-1),
            // until one has been chosen; -2 matches no table.
            if (index == m_wanted || (m_wanted == -1 && !m_found))
                m_current.emplace(m_limits);
        } else if (m_inTable && is(xml, kTable, QLatin1StringView("table-row"))) {
            m_inRow = true;
            m_rowRepeat = repeat(xml, QLatin1StringView("number-rows-repeated"));
            m_column = 0;
            m_rowCells.clear();
        } else if (m_inRow && (is(xml, kTable, QLatin1StringView("table-cell")) ||
                               is(xml, kTable, QLatin1StringView("covered-table-cell")))) {
            startCell(xml);
        }
        return XmlStep::Continue;
    }
    if (xml.isCharacters()) {
        // Only character data inside a paragraph belongs to the cell's text.
        if (m_inCell && m_inParagraph > 0)
            appendText(xml.text(), true);
        return XmlStep::Continue;
    }
    if (!xml.isEndElement())
        return XmlStep::Continue;
    if (m_inCell) {
        if (is(xml, kText, QLatin1StringView("p")) || is(xml, kText, QLatin1StringView("h"))) {
            --m_inParagraph;
            return XmlStep::Continue;
        }
        // Other end elements inside a cell, such as spans, leave the cell open.
        if (!is(xml, kTable, QLatin1StringView("table-cell")) && !is(xml, kTable, QLatin1StringView("covered-table-cell")))
            return XmlStep::Continue;
        m_inCell = false;
        if (collecting) {
            const QVariant v = cellValue();
            // Empty values are not stored, but the column still advances below.
            if (v.isValid() && !SheetCells::isEmpty(v)) {
                // Checks the last column the repeat covers before any copy of the value is
                // appended.
                if (!m_current->checkPosition(m_row, m_column + m_cellRepeat - 1))
                    return fail(m_current->error());
                for (qint64 c = 0; c < m_cellRepeat; ++c)
                    m_rowCells.append({m_column + c, v});
            }
        }
        // The column advances even when nothing is collected, capped at 2^40 so that repeats
        // cannot overflow it.
        m_column = std::min<qint64>(m_column + m_cellRepeat, qint64(1) << 40);
        return XmlStep::Continue;
    }
    if (m_inRow && is(xml, kTable, QLatin1StringView("table-row"))) {
        m_inRow = false;
        // A row's cells are set once per repeat: a row repeated 3 times with 2 cells makes 6 set
        // calls, while empty repeated rows cost nothing.
        if (collecting && !m_rowCells.isEmpty()) {
            for (qint64 r = 0; r < m_rowRepeat; ++r)
                for (const auto &[column, value] : m_rowCells)
                    if (!m_current->set(m_row + r, column, value))
                        return fail(m_current->error());
        }
        m_row = std::min<qint64>(m_row + m_rowRepeat, qint64(1) << 40);
        return XmlStep::Continue;
    }
    if (m_inTable && is(xml, kTable, QLatin1StringView("table"))) {
        m_inTable = false;
        if (!collecting)
            return XmlStep::Continue;
        const int index = int(names.size()) - 1;
        // A named table always goes to the output, even when empty; otherwise a table goes only if
        // it has rows below its headings, and the first non-empty one is kept as a fallback.
        if (m_wanted >= 0 || m_current->hasRowsBelowHeadings()) {
            *m_out = std::move(*m_current);
            chosen = index;
            m_found = true;
        } else if (!m_fallback && m_current->count() > 0) {
            m_fallback = std::move(*m_current);
            m_fallbackIndex = index;
        }
        // Reset so that later tables are collected only if they match.
        m_current.reset();
    }
    return XmlStep::Continue;
}

void ContentParser::finish()
{
    // Acts only when no table was named and none was chosen during the parse.
    if (chosen >= 0 || m_wanted != -1)
        return;
    if (m_fallback) {
        *m_out = std::move(*m_fallback);
        chosen = m_fallbackIndex;
    } else if (!names.isEmpty()) {
        // With no table holding data, table 0 is chosen and the output is left untouched.
        chosen = 0;
    }
}

} // namespace

// The zip reader is bounded by maxUncompressed from the limits.
OdsWorkbook::OdsWorkbook(const SheetLimits &limits) : m_limits(limits), m_zip(limits.maxUncompressed) {}

bool OdsWorkbook::open(const QString &file, QString *error)
{
    if (!m_zip.open(file, error))
        return false;
    // An archive without content.xml is refused here, before any parse is attempted.
    if (m_zip.find(QStringLiteral("content.xml")).isEmpty()) {
        if (error)
            *error = tr("不是可以读取的 OpenDocument 工作簿（缺少 content.xml）");
        return false;
    }
    return true;
}

bool OdsWorkbook::sheetNames(QStringList *names, QString *error)
{
    SheetCells none(m_limits);
    int chosen = -1;
    // Index -2 collects no table, so none only receives a parse that leaves it empty.
    return readSheet(-2, &none, &chosen, names, error);
}

bool OdsWorkbook::readSheet(int index, SheetCells *cells, int *chosen, QStringList *names, QString *error)
{
    // index -2 collects no table (names only).
    ContentParser parser(m_limits, index, cells, error);
    const bool ok = readZipXml(
        m_zip, QStringLiteral("content.xml"),
        [&](QXmlStreamReader &xml) { return parser.token(xml); }, error);
    if (!ok)
        return false;
    // finish is skipped for a names-only read, so chosen stays -1.
    if (index != -2)
        parser.finish();
    if (names)
        *names = parser.names;
    if (chosen)
        *chosen = parser.chosen;
    return true;
}

} // namespace toreval
