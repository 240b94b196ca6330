#pragma once
// Writes a zip archive front to back, for files too large to hold in memory.
//
// Entries are deflated with zlib at a chosen level and streamed: an entry's sizes and
// checksum follow its data in a data descriptor, and the central directory is written when
// the archive is finished. ZIP64 records are written where an entry, an offset or the
// central directory passes what the classic format holds (4 GiB, 65,535 entries), so an
// entry of any size can be streamed without knowing its size beforehand.
//
// Compression can run on a thread of its own (setBackgroundCompression), so the caller keeps
// producing the next data while the previous piece is compressed and written.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace toreval {

class ZipWriter
{
public:
    ZipWriter();
    ~ZipWriter(); // an unfinished archive is abandoned (the file is closed, not removed)
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Compression level of the entries begun from now on: 0 (stored in deflate blocks) to 9.
    void setLevel(int level);
    // Compress and write on a second thread. Set before open().
    void setBackgroundCompression(bool on);
    // Write ZIP64 sizes and offsets whatever the sizes (as the large-file path would).
    void setForceZip64(bool on);

    // Creates (or truncates) the file. False with errorString() when it cannot.
    bool open(const QString &path);

    // Streams an entry: beginEntry, any number of write calls, endEntry.
    bool beginEntry(const QByteArray &name);
    bool write(const char *data, size_t size);
    bool write(const QByteArray &data) { return write(data.constData(), size_t(data.size())); }
    bool endEntry();
    // A whole entry at once.
    bool addEntry(const QByteArray &name, const QByteArray &data);

    // Writes the central directory and closes the file. False when anything went wrong on the
    // way (a failed write, a full disk), with the reason in errorString().
    bool finish();

    QString errorString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace toreval
