#pragma once
// The report preview: the pages of the report loaded in a report engine, with
// zoom, page navigation, find, print (with the printer dialog) and save as
// PDF, PNG/JPEG images, CSV (";"), XLSX or HTML.
class QWidget;
class QString;

namespace toreval {

class ReportEngine;

// Shows the engine's report modally in the preview window.
void PreviewReport(QWidget *parent, ReportEngine &engine, const QString &caption);

} // namespace toreval
