#pragma once
// Texts of report objects: literal text with expressions in square brackets.
//
//   [frxDM."F_code"]           a field of a named data source (also <frxDM."F_code">)
//   [SUM(<frxDM."F_OriginValue">)]   sum over the rows in the band's scope; also COUNT, AVG,
//                               MIN, MAX (COUNT() without a field counts the rows)
//   [DATE] [TIME]               the print date and time
//   [PAGE#] [TOTALPAGES#]       the page number and the number of pages
//   [LINE#]                     the row number inside its data band (from 1 in each group)
//   [CompanyName]               a report variable
//
// A "[" without a closing "]" is printed as it stands.

#include "ReportModel.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace toreval {

struct TextSegment
{
    enum Kind { Literal, Field, Aggregate, Page, TotalPages, Line, Date, Time, Variable, Invalid };
    enum Function { Sum, Count, Avg, Min, Max };

    Kind kind = Literal;
    QString text;   // Literal: the text; Variable: its name; Invalid: the expression as written
    QString source; // Field, Aggregate: data source name (empty for COUNT() without a field)
    QString field;  // Field, Aggregate
    Function function = Sum;

    bool operator==(const TextSegment &) const = default;
};

// Splits a text into literal parts and expressions.
QList<TextSegment> parseReportText(const QString &text);
// One expression without its brackets ("frxDM."F_code"", "SUM(<a."b">)", "PAGE#").
TextSegment parseReportExpression(const QString &expression);

// The text of a value under a display format. Dates that stand for "no date" (before
// 1901-08-14, see isShownEmpty) are blank; a null value is blank.
QString formatReportValue(const QVariant &value, const ReportDisplayFormat &format);

} // namespace toreval
