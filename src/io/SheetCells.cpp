/*
 * Collects a sheet's cells in whatever order a reader reports them, checking positions, cell
 * counts, text lengths and numbers against the read's limits and keeping only the first failure.
 * Cells are appended to a deque and marked unsorted only when one arrives out of row-major order,
 * so sorting is skipped for readers that emit rows in order. toTable sorts, keeps the last value
 * given for each cell, takes the first row holding anything as headings and the rows below as
 * data, then releases the cells.
 */
#include "SheetCells.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SheetReader", text);
}

} // namespace

QVariant SheetCells::isoDate(const QString &text)
{
    // Only the first 19 characters ("yyyy-MM-ddTHH:mm:ss") are parsed, so fractions of a second
    // and time zones are dropped; "2024-03-15T00:00:00" becomes the date alone, since a midnight
    // time counts as no time of day.
    const QDateTime dt = QDateTime::fromString(text.left(19), Qt::ISODate);
    if (dt.isValid())
        return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
    // Failing that, the first ten characters are tried as a plain date; otherwise the whole text
    // is kept.
    const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    return d.isValid() ? QVariant(d) : QVariant(text);
}

bool SheetCells::isEmpty(const QVariant &value)
{
    return !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty());
}

bool SheetCells::fail(const QString &error)
{
    // Only the first error is kept, so a later failure cannot hide the cause reported first.
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

bool SheetCells::checkPosition(qint64 row, qint64 column)
{
    if (row < 0 || column < 0 || row >= m_limits.maxRows || column >= m_limits.maxColumns) {
        // A name such as "C5" is built only while the row stays below 2^40 and the column below a
        // million, keeping the int conversions in range; other positions, negative ones included,
        // are given as 1-based row and column numbers.
        const QString where = row >= 0 && column >= 0 && row < (qint64(1) << 40) && column < 1000000
                                  ? SheetReader::cellName(int(std::min<qint64>(row, INT_MAX)), int(column))
                                  : tr("第 %1 行第 %2 列").arg(row + 1).arg(column + 1);
        return fail(tr("单元格 %1 超出了工作表的范围（最多 %2 行、%3 列）")
                        .arg(where)
                        .arg(m_limits.maxRows)
                        .arg(m_limits.maxColumns));
    }
    return true;
}

QVariant SheetCells::boundedText(const QString &text) const
{
    if (text.size() <= m_limits.maxTextLength)
        return text;
    // The error cell shows the first 40 characters followed by an ellipsis, so the long text
    // itself is not kept.
    return CellError::make(text.left(40) + QStringLiteral("…"),
                                              tr("文本超过 %1 个字符").arg(m_limits.maxTextLength));
}

bool SheetCells::set(qint64 row, qint64 column, QVariant value)
{
    if (!checkPosition(row, column))
        return false;
    // An empty value is position-checked but not stored, so blank cells beyond the limits still
    // fail without using memory.
    if (!value.isValid())
        return true;
    // The limit counts stored entries, so two values for one position count twice.
    if (qint64(m_cells.size()) >= m_limits.maxCells)
        return fail(tr("工作表的单元格超过 %1 个，无法读取").arg(m_limits.maxCells));
    // Infinite and NaN numbers become error cells that show the number's text.
    if (value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble()))
        value = CellError::make(QString::number(value.toDouble()), tr("数值不是有限数"));
    if (!m_cells.empty()) {
        const Cell &last = m_cells.back();
        // Any cell not strictly after the previous one in row-major order, the same position
        // included, marks the list unsorted.
        if (row < last.row || (row == last.row && column <= last.column))
            m_sorted = false;
    }
    m_cells.push_back({int(row), int(column), std::move(value)});
    return true;
}

void SheetCells::sort()
{
    if (m_sorted)
        return;
    // Stable: of two values for one cell the later one stays (see toTable).
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    m_sorted = true;
}

bool SheetCells::hasRowsBelowHeadings()
{
    // The heading row is the smallest row with a value that shows something, found without
    // sorting, so this works on cells in any order.
    int headingRow = -1;
    for (const Cell &c : m_cells) {
        if (isEmpty(c.value))
            continue;
        if (headingRow < 0 || c.row < headingRow)
            headingRow = c.row;
    }
    if (headingRow < 0)
        return false;
    return std::any_of(m_cells.begin(), m_cells.end(),
                       [&](const Cell &c) { return c.row > headingRow && !isEmpty(c.value); });
}

void SheetCells::toTable(const QString &name, SheetTable *out)
{
    out->name = name;
    out->headings.clear();
    out->rows.clear();
    sort();
    // Of two values for one cell, the later one counts.
    std::deque<Cell> &cells = m_cells;
    // Duplicates are merged in place: cells (0,0,"a"), (0,0,"b"), (0,1,"c") become (0,0,"b"),
    // (0,1,"c"), since a repeat overwrites the entry kept before it.
    size_t kept = 0;
    for (size_t r = 0; r < cells.size(); ++r) {
        if (kept > 0 && cells[kept - 1].row == cells[r].row && cells[kept - 1].column == cells[r].column)
            cells[kept - 1] = std::move(cells[r]);
        else if (kept++ != r)
            cells[kept - 1] = std::move(cells[r]);
    }
    cells.resize(kept);

    // Leading cells that show nothing are skipped; when all of them do, the table keeps only its
    // name.
    size_t i = 0;
    while (i < cells.size() && isEmpty(cells[i].value))
        ++i;
    if (i == cells.size())
        return;
    // The headings: the first row holding anything, up to its last heading.
    const int headingRow = cells[i].row;
    size_t first = i;
    // Backs up to the start of the heading row; the cells passed again show nothing, so they give
    // empty headings and are left out.
    while (first > 0 && cells[first - 1].row == headingRow)
        --first;
    QList<std::pair<int, QString>> named;
    for (i = first; i < cells.size() && cells[i].row == headingRow; ++i) {
        const QVariant &v = cells[i].value;
        QString h;
        switch (v.typeId()) {
        case QMetaType::Double:
            h = QString::number(v.toDouble(), 'g', 15);
            break;
        case QMetaType::QDate:
            h = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            break;
        default:
            h = CellError::holds(v) ? v.value<CellError>().shown
                                                             : v.toString().trimmed();
        }
        if (!h.isEmpty())
            named.append({cells[i].column, h});
    }
    // Example: "Name" in column 0 and "Age" in column 2 give width 3 and headings "Name", "F2",
    // "Age"; a column with no heading gets "F" plus its 1-based number.
    const int width = named.isEmpty() ? 0 : named.last().first + 1;
    for (int c = 0; c < width; ++c)
        out->headings << QStringLiteral("F%1").arg(c + 1);
    for (const auto &[column, heading] : named)
        out->headings[column] = heading;

    // The rows below, each with its cells inside the headings' columns.
    while (i < cells.size()) {
        // Each pass gathers one sheet row; cells right of the last heading are dropped, and the
        // row is kept only if a remaining cell shows something. Cells stay in column order, which
        // SheetRow::value relies on.
        SheetRow row;
        row.number = cells[i].row + 1;
        bool holds = false;
        for (; i < cells.size() && cells[i].row + 1 == row.number; ++i) {
            if (cells[i].column >= width || !cells[i].value.isValid())
                continue;
            holds = holds || !isEmpty(cells[i].value);
            row.cells.append({cells[i].column, std::move(cells[i].value)});
        }
        if (holds)
            out->rows.append(std::move(row));
    }
    // The cells are released, leaving the object empty; their values now live only in the table.
    m_cells = std::deque<Cell>();
}

} // namespace toreval
