#pragma once
// Reads the sheets of an .ods workbook (OpenDocument) from its zip archive, streaming its
// content part: every paragraph and line break of a text (with its spaces and tabs), numbers,
// dates, booleans, the stored results of formulas and error values; repeated rows and cells
// are expanded only where they hold something.
#include "io/SheetCells.h"
#include "io/ZipReader.h"

#include <QStringList>

namespace toreval {

class OdsWorkbook
{
public:
    explicit OdsWorkbook(const SheetLimits &limits);

    bool open(const QString &file, QString *error);
    // The names of the sheets (one pass over the content).
    bool sheetNames(QStringList *names, QString *error);
    // Reads sheet `index`, or with index -1 the first sheet holding rows below its headings
    // (else the first holding anything, else the first); *chosen is the index read. Gives the
    // names of all sheets in *names.
    bool readSheet(int index, SheetCells *cells, int *chosen, QStringList *names, QString *error);

private:
    SheetLimits m_limits;
    ZipReader m_zip;
};

} // namespace toreval
