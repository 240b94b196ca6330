#pragma once
// Reads the sheets of an .xlsx workbook (Office Open XML) from its zip archive, streaming each
// part: texts stored in the cells themselves or in the shared table (every run, without the
// phonetic guides), the stored results of formulas, numbers shown with a date format as
// dates, booleans and error values.
#include "io/SheetCells.h"
#include "io/ZipReader.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace toreval {

class XlsxWorkbook
{
public:
    explicit XlsxWorkbook(const SheetLimits &limits);

    // Opens the archive and reads the workbook's list of sheets.
    bool open(const QString &file, QString *error);
    QStringList sheetNames() const { return m_names; }
    // Reads sheet `index` into cells; false with *error when the sheet cannot be read or passes
    // the limits.
    bool readSheet(int index, SheetCells *cells, QString *error);

private:
    bool readStyles(QString *error);
    bool readSharedTexts(QString *error);
    QVariant sharedText(qint64 index);
    QVariant number(double value, qint64 style) const;
    // path of a part named by a relation of `from` (a part path) with target `target`
    static QString resolve(const QString &from, const QString &target);
    bool readRelations(const QString &part, QHash<QString, std::pair<QString, QString>> *byId, QString *error);

    SheetLimits m_limits;
    ZipReader m_zip;
    QStringList m_names;
    QStringList m_sheetParts;
    QString m_stylesPart;
    QString m_sharedPart;
    bool m_date1904 = false;
    bool m_stylesRead = false;
    bool m_sharedRead = false;
    // Cell style -> 0 no date, 1 date, 2 date and time.
    std::vector<quint8> m_styleDates;
    // Shared texts, one after another in one buffer.
    QString m_shared;
    std::vector<qsizetype> m_sharedStarts;
    QHash<qint64, QString> m_sharedInUse;
};

} // namespace toreval
