/*
 * Streams one zip entry into a single QXmlStreamReader chunk by chunk and hands each complete
 * token to the handler as soon as it is parsed. A token split across two chunks shows up as a
 * premature-end error, which here only means the next chunk is still to come. The handler's last
 * step and a malformed flag are shared with the chunk callback and decide the result after the zip
 * read returns.
 */
#include "ZipXml.h"

#include <QCoreApplication>

namespace toreval {

bool readZipXml(ZipReader &zip, const QString &entry, const std::function<XmlStep(QXmlStreamReader &)> &onToken,
                QString *error)
{
    QXmlStreamReader xml;
    XmlStep step = XmlStep::Continue;
    bool malformed = false;
    const bool read = zip.read(
        entry,
        [&](const char *data, qsizetype size) {
            xml.addData(QByteArray(data, size));
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.hasError()) {
                    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                        return true; // the token goes on in the next piece
                    malformed = true;
                    return false;
                }
                step = onToken(xml);
                if (step != XmlStep::Continue)
                    return false;
            }
            return true;
        },
        error);
    if (!read)
        return false;
    if (step == XmlStep::Fail)
        return false;
    // A premature-end error that is still set after the last chunk means the document stopped
    // short, so a Continue step with any lingering error also counts as a damaged entry.
    if (malformed || (step == XmlStep::Continue && xml.hasError())) {
        if (error)
            *error = QCoreApplication::translate("SheetReader", "工作簿中的 %1 已损坏：%2")
                         .arg(entry, xml.errorString());
        return false;
    }
    return true;
}

} // namespace toreval
