#pragma once
// Work tables of computed figures held in the memory of an SQLite connection, as virtual tables
// of the module "toreval_work":
//
//   create virtual table temp.tempZJcalc using toreval_work(F_mainID integer, F_curZJ real, ...)
//
// The first column is the key of a row and its row id (a whole number, unique); every other
// column holds a whole number, a double or NULL (a text or a blob is refused). Rows are kept in
// the order of their key, so that a join on the key finds its row by a binary search and a scan
// reads the rows in key order.
//
// SQL reads them and changes them (insert, update, delete) like any table, but a change is not
// part of the connection's transactions: it stays when a transaction rolls back. A run of the
// program fills its table in C++ (WorkTableContent) and replaces the whole content in one step
// at its end (replaceWorkTable), so a run that fails leaves the table as it was.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct sqlite3;

namespace toreval {

// Up to this many columns, the key included.
inline constexpr int kWorkTableMaxColumns = 16;

// Registers the module on the connection; does nothing when it is registered already. Throws
// DbError.
void installWorkTableModule(sqlite3 *handle);

// The rows of a work table, built in C++. Columns by position, 0 being the key.
class WorkTableContent
{
public:
    explicit WorkTableContent(int columns = 1);

    int columns() const { return m_columns; }
    qsizetype rows() const { return qsizetype(m_keys.size()); }

    // A new row with key `key`; its other cells are NULL until set. Keys must be unique; rows
    // added out of key order are sorted when the content is handed over.
    void addRow(qint64 key);
    // Cells of the row added last. Setting a cell twice keeps the last value.
    void setInt(int column, qint64 value) { set(column, Cell{.integer = value}, false); }
    void setDouble(int column, double value) { set(column, Cell{.real = value}, true); }

    // Sorts the rows by key (when they were added out of order). Throws DbError on a duplicate key.
    void sortByKey();

private:
    friend struct WorkTableAccess;

    union Cell {
        qint64 integer;
        double real;
    };
    // Bits 0..15: the column holds a value (bit 0: the row is alive); bits 16..31: it is a double.
    using Mask = quint32;

    void set(int column, Cell value, bool real);
    // The position in m_values of the cell (row, column), which holds a value.
    qsizetype valueIndex(qsizetype row, int column) const;

    std::vector<qint64> m_keys;
    std::vector<Mask> m_masks;
    std::vector<qsizetype> m_offsets; // first value of the row in m_values
    std::vector<Cell> m_values;     // the non-null cells of each row, in column order
    qsizetype m_alive = 0;
    bool m_sorted = true;
    int m_columns = 1;
};

// The column names of the connection's work table `table`, the key first. Throws DbError when
// there is no such table.
QStringList workTableColumns(sqlite3 *handle, const QString &table);

// Replaces the whole content of the connection's work table `table` (its name without schema).
// Throws DbError when there is no such table or the content has the wrong number of columns.
void replaceWorkTable(sqlite3 *handle, const QString &table, WorkTableContent &&content);

} // namespace toreval
