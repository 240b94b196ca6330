#pragma once
// One entry of a zip file (an .xlsx part) read with orcus, for tests that look inside the
// files they write. Empty when the entry is not there.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <orcus/stream.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <string>
#include <vector>

namespace toreval::test {

inline QByteArray zipEntry(const QString &file, const std::string &entry)
{
    orcus::file_content content(QFile::encodeName(file).toStdString());
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(content.data()), content.size());
    orcus::zip_archive archive(&stream);
    archive.load();
    std::vector<unsigned char> data;
    if (!archive.read_file_entry(entry, data))
        return QByteArray();
    while (!data.empty() && data.back() == 0) // orcus ends the buffer with a NUL
        data.pop_back();
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

} // namespace toreval::test
