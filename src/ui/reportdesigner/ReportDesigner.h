#pragma once
// The report designer: a modal window that edits the template loaded in a
// report engine. Bands are strips, objects are placed, moved and resized with
// the mouse; a property panel, the fields of the bound data sources to drop
// in, undo, a preview with the bound data, save and save-as. Saving writes the
// template file (the engine's file name; a report without one asks for a name).
class QWidget;

namespace toreval {

class ReportEngine;

// Opens the designer modally on the engine's report (an empty design when the
// engine holds no template). Returns true when the template was saved; the
// engine then holds the saved report and its file name.
bool DesignReport(QWidget *parent, ReportEngine &engine);

} // namespace toreval
