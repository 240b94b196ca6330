#pragma once
// Words, names, colours and defaults the report designer shows and uses.

#include "reports/ReportModel.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace toreval::design {

// Mime type of a field dragged from the field list: the expression text in UTF-8.
inline constexpr char kFieldMimeType[] = "application/x-toreval-report-field";
// Alongside it, the name of the data source the field belongs to (empty for system values).
inline constexpr char kSourceMimeType[] = "application/x-toreval-report-source";

QString bandKindText(ReportBand::Kind kind);
QString objectKindText(ReportObject::Kind kind);
// "Memo", "Line", "Shape", "Picture", "Barcode", "QRCode": the stem of a new object's name.
QString objectNameStem(ReportObject::Kind kind);
// The first free name stem + n (names compare case-insensitively).
QString uniqueObjectName(const Report &report, const QString &stem);
QString uniqueBandName(const Report &report, ReportBand::Kind kind);
// Where a new band of this kind goes so that the engine reads the bands in a sensible order.
int bandInsertIndex(const Report &report, ReportBand::Kind kind);

// [source."field"]
QString fieldExpression(const QString &source, const QString &field);
// source."field" (as a group condition is written)
QString fieldReference(const QString &source, const QString &field);

// A new object of this kind as the tool places it, at `topLeft` (mm in its band).
ReportObject newObject(ReportObject::Kind kind, const QPointF &topLeft);

QColor bandColor(ReportBand::Kind kind);
QIcon toolIcon(ReportObject::Kind kind);
// The selecting tool: a mouse pointer.
QIcon pointerIcon();

// The width in mm the objects of a band have to live in: a column's width for records across.
double bandWidth(const Report &report, const ReportBand &band);

} // namespace toreval::design
