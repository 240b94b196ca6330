#pragma once
// Reads the entries of a zip archive (an .xlsx or .ods workbook) as streams, in bounded memory.
//
// The central directory is read when the archive is opened (classic and ZIP64 records); an
// entry is inflated piece by piece and handed to a sink, so no entry is ever held whole. Every
// byte inflated from the archive counts against one limit: an entry that declares more than
// the limit is refused before it is read, and reading stops as soon as the bytes actually
// inflated pass it, whatever the archive declares. Stored and deflated entries are read;
// encrypted ones and other methods are refused. The checksum of every entry read to its end
// is checked.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;

namespace toreval {

class ZipReader
{
public:
    // maxUncompressed: the bytes that all the entries read from this archive may inflate to.
    explicit ZipReader(qint64 maxUncompressed);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Opens the archive and reads its directory. False with *error when it is no zip archive
    // or its directory is damaged.
    bool open(const QString &file, QString *error);

    QStringList entryNames() const { return m_names; }
    // The entry's name as stored, found with or without regard to letter case; empty when the
    // archive holds no such entry.
    QString find(const QString &name) const;

    // Receives the inflated bytes in order; returning false stops the reading (read() then
    // returns true: the reader asked for no more).
    using Sink = std::function<bool(const char *data, qsizetype size)>;
    // Streams the entry to sink. False with *error when the entry is missing, damaged, uses a
    // method that cannot be read, or passes the limit.
    bool read(const QString &name, const Sink &sink, QString *error);
    // The whole entry, for the small parts of a workbook (its list of sheets, relations).
    bool readAll(const QString &name, QByteArray *out, QString *error);

    qint64 limit() const { return m_limit; }
    // The message for an archive whose content passes the limit.
    QString tooLargeText() const;

private:
    struct Entry
    {
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 uncompressed = 0;
        quint64 localOffset = 0;
    };
    bool readDirectory(QString *error);

    qint64 m_limit;
    qint64 m_inflated = 0; // bytes inflated so far from this archive
    std::unique_ptr<QFile> m_file;
    QStringList m_names;
    QHash<QString, Entry> m_entries;
};

} // namespace toreval
