#pragma once
// Parses an XML part of a zip archive (a workbook's sheet, shared texts, styles) as its bytes
// are inflated: the tokens go to a handler one by one, so the part is never held whole.
#include "io/ZipReader.h"

#include <QXmlStreamReader>

#include <functional>

namespace toreval {

enum class XmlStep { Continue, Stop, Fail };

// Reads the entry and hands every token to onToken (the reader stands on the token). Stop
// ends the reading early with success; Fail ends it with the handler's *error. False with
// *error when the entry cannot be read or is no well-formed XML.
bool readZipXml(ZipReader &zip, const QString &entry, const std::function<XmlStep(QXmlStreamReader &)> &onToken,
                QString *error);

} // namespace toreval
