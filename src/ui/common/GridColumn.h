#pragma once
// One column of a data grid and the rules by which its cells and footer are
// shown. Shared by the grid's model, its footer row and the grid printer.
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlRecord;

namespace toreval {

struct GridColumn
{
    enum Alignment { AlignAuto = -1, AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    enum FooterType { FooterNone = 0, FooterText = 1, FooterSum = 2 };

    QString fieldName;
    // Title; "group|title" draws a two-row title with the group over every
    // neighbouring column of the same group.
    QString caption;
    int width = 80;
    bool visible = true;
    bool readOnly = true;
    // -1: by the field's type (numbers right, everything else left).
    int alignment = AlignAuto;
    QString displayFormat; // cells and footer; a FormatFloat-style pattern
    QString footerValue;   // fixed footer text (footerType 1)
    int footerType = FooterNone;

    GridColumn() = default;
    GridColumn(const QString &field, const QString &title, int w = 80)
        : fieldName(field), caption(title), width(w)
    {
    }

    // Top and bottom part of a two-row caption ("" top for a one-row caption).
    QString captionGroup() const;
    QString captionTitle() const;
    // The caption on one line ("资产折旧 / 一月").
    QString captionText() const;
};

// Colours of one row; an invalid colour keeps the grid's own.
struct GridRowColors
{
    QColor foreground;
    QColor background;
};

// Decides the colours of a row from its record (all fields of the statement).
using GridRowColorHook = std::function<GridRowColors(const QSqlRecord &row)>;

namespace gridcell {

// Text shown for a value in a column: dates as yyyy-MM-dd and empty below
// 1901-08-14, numbers through the column's display format, text as it is.
QString displayText(const QVariant &value, const QString &displayFormat);
// True for text of the form yyyy-MM-dd, optionally followed by a time.
bool looksLikeDate(const QString &text);
bool isNumeric(const QVariant &value);
// Qt alignment of a column's cells; numeric says what AlignAuto means.
Qt::Alignment alignmentFlags(int alignment, bool numeric);
// Text of a footer: the fixed text, the formatted sum, or "".
QString footerText(const GridColumn &column, const QVariant &sum);

} // namespace gridcell

} // namespace toreval
