#pragma once
// The cells of one sheet as a workbook reader finds them, in any order, held
// sparsely (memory grows with the cells holding something) and checked against
// the limits of the read; turned into a SheetTable at the end.
#include "io/SheetReader.h"

#include <deque>

namespace toreval {

class SheetCells
{
public:
    explicit SheetCells(const SheetLimits &limits) : m_limits(limits) {}

    // Puts a value into the cell (row and column from 0); an empty value is not held. False
    // with error() set when the cell lies beyond the limits or too many cells are held.
    bool set(qint64 row, qint64 column, QVariant value);
    // Checks that a cell may lie there (same message as set()).
    bool checkPosition(qint64 row, qint64 column);
    // A text longer than a cell holds becomes an error cell.
    QVariant boundedText(const QString &text) const;

    const QString &error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }
    bool fail(const QString &error);
    qint64 count() const { return qint64(m_cells.size()); }
    const SheetLimits &limits() const { return m_limits; }

    // True when a row below the first row holding anything holds something too.
    bool hasRowsBelowHeadings();
    // The headings (first row holding anything) and the rows below them; the cells are given
    // away.
    void toTable(const QString &name, SheetTable *out);

    // An ISO 8601 date ("2024-03-15" or "2024-03-15T08:30:00") as a QDate, or a QDateTime when it
    // has a time of day; a text that is no such date stays text.
    static QVariant isoDate(const QString &text);
    // True for a cell that shows nothing (no value, or a text of blanks only).
    static bool isEmpty(const QVariant &value);

private:
    struct Cell
    {
        int row;
        int column;
        QVariant value;
    };
    void sort();

    SheetLimits m_limits;
    std::deque<Cell> m_cells; // grows without moving the cells held
    bool m_sorted = true;
    QString m_error;
};

} // namespace toreval
