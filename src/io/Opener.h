#pragma once
// Finds the desktop's program for spreadsheet files, to open an exported workbook.
#include <QString>

namespace toreval {

// MIME type of .xlsx workbooks.
inline constexpr char kXlsxMimeType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The program that opens .xlsx files on this desktop, as an absolute path, or ""
// when there is none. Looked up in this order:
//  1. the default application of the .xlsx MIME type in the mimeapps.list files
//     ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications,
//     $XDG_DATA_DIRS/applications, section [Default Applications]);
//  2. the answer of `xdg-mime query default` when that tool is installed;
//  3. the first application listed for the type in applications/mimeinfo.cache;
//  4. the first of libreoffice, localc, soffice, et (WPS), gnumeric and
//     onlyoffice-desktopeditors found on the PATH.
// A desktop entry counts only when its program exists and is executable.
QString findSpreadsheetOpener();

// The program that opens files of a MIME type on this desktop (steps 1 to 3 above), or "".
QString findOpenerFor(const QString &mimeType);

// Starts the desktop's program for the file's type (or for a type it is a kind of) on the
// file, detached. Returns false with a reason the user can read when the file is missing,
// no program opens its type, or the program cannot start.
bool openWithDesktopProgram(const QString &filePath, QString *error = nullptr);

// The program of a desktop entry's Exec line: its first word, with quotes and
// backslash escapes removed ("\"/opt/my calc\" --calc %U" gives "/opt/my calc").
QString programFromDesktopExec(const QString &exec);

// Starts the spreadsheet program on the file, detached from this process.
// Returns false (with a reason) when there is no such program or it cannot start.
bool openWithSpreadsheetProgram(const QString &filePath, QString *error = nullptr);

} // namespace toreval
