#pragma once
// toreval-cli's report command: prints a report template through the report engine into a PDF,
// XLSX or CSV file, with the rows the register's list gives for the same filters.
#include "db/ConnectionSpec.h"
#include "io/MaintenanceCommands.h"

#include <QString>

namespace toreval {

struct ReportCommandOptions
{
    QString templateName;  // a template of the user's folder or a built-in one
    QString output;        // FILE.pdf, FILE.xlsx or FILE.csv
    QString department;    // empty: every department; else the register's 使用部门 list entry
    QString category;      // empty: every category; else a category (name or path) and its sub-categories
    bool scrapped = false; // the register's 包含已报废: scrapped assets are listed too
};

// Writes the report into options.output, replacing it only when the whole report was written.
// Returns 0; or 1 with a message on io.err and no file written (no such template, a damaged one,
// a template whose data only its window has, an unknown department or category, no assets, an
// unsupported output type, an output that cannot be written, a database that fails). Written
// reports go to the operation log as operator "toreval-cli".
int runReportCommand(const ConnectionSpec &spec, const ReportCommandOptions &options, CommandStreams io);

} // namespace toreval
