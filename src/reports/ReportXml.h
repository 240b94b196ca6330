#pragma once
// Template files: XML with the root element <TorevalReport version="1">.
//
//   <TorevalReport version="1" title="...">
//     <Page paper="A4" orientation="Portrait" left="10" top="10" right="10" bottom="10"/>
//     <Variables><Variable name="CompanyName">...</Variable></Variables>
//     <Bands>
//       <Band id="1" kind="MasterData" name="..." height="6" dataSource="frxDM" columns="3" ...>
//         <Object id="2" kind="Text" name="..." x="0" y="0" width="30" height="6" ...>
//           <Text>[frxDM."F_code"]</Text>
//         </Object>
//       </Band>
//     </Bands>
//   </TorevalReport>
//
// Reading never throws and never crashes on a damaged file: it returns false with a message
// that names the file, the line and the column.

#include "ReportModel.h"

#include <QByteArray>
#include <QString>

namespace toreval {

class ReportXml
{
public:
    static constexpr int kVersion = 1;

    // What the designer allows, and so every size a template may give; a template beyond
    // these is damaged (a wild size would otherwise exhaust memory when it is drawn).
    static constexpr double kMaxLength = 2000;      // millimetres: paper, margins, bands, objects
    static constexpr int kMaxRowCount = 10000;      // prints of a band without a data source
    static constexpr int kMaxColumns = 50;          // columns of a band
    static constexpr double kMaxFontSize = 200;     // points
    static constexpr double kMaxFrameWidth = 10;    // millimetres
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024; // bytes of a template file

    static QByteArray toXml(const Report &report);
    // Writes the file atomically (a failed write leaves the old file as it was).
    static bool writeFile(const QString &fileName, const Report &report, QString *error = nullptr);

    // On failure `report` is left unchanged and `error` holds the message.
    static bool fromXml(const QByteArray &xml, Report *report, QString *error = nullptr,
                        const QString &fileName = QString());
    static bool readFile(const QString &fileName, Report *report, QString *error = nullptr);
};

} // namespace toreval
