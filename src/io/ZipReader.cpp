/*
 * Finds the end record in the archive's tail, follows it (or its ZIP64 counterpart) to the central
 * directory, and records each entry's flags, method, checksum, sizes and local header offset by
 * name. read() then seeks to an entry's local header, skips its name and extra field, and either
 * copies stored bytes or inflates raw deflate data in 64 KiB chunks, handing each piece to the
 * sink. Every delivered byte is added to m_inflated, which all reads of one archive share, so the
 * limit bounds their total rather than each entry. open() must succeed before read() is called,
 * since read() uses the file opened there.
 */
#include "ZipReader.h"

#include <QCoreApplication>
#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace toreval {

namespace {

// Looks messages up under the "ZipReader" context, apart from other classes' strings.
QString tr(const char *text)
{
    return QCoreApplication::translate("ZipReader", text);
}

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEnd = 0x06054b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kMax32 = 0xFFFFFFFFu;
constexpr quint16 kMax16 = 0xFFFFu;
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr qsizetype kChunk = 64 * 1024;

// Zip stores every field little-endian; the quint8 casts keep sign extension out, so bytes 0x50
// 0x4b give 0x4b50.
quint16 u16(const char *p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
quint32 u32(const char *p)
{
    return quint32(u16(p)) | (quint32(u16(p + 2)) << 16);
}
quint64 u64(const char *p)
{
    return quint64(u32(p)) | (quint64(u32(p + 4)) << 32);
}

// One message for every structural failure, whether in the directory, a header or the data.
QString damaged()
{
    return tr("文件不是完好的工作簿（压缩包已损坏）");
}

} // namespace

ZipReader::ZipReader(qint64 maxUncompressed) : m_limit(maxUncompressed) {}

ZipReader::~ZipReader() = default;

QString ZipReader::tooLargeText() const
{
    return tr("工作簿解压后超过 %1 MB，无法读取").arg(m_limit / (1024 * 1024));
}

bool ZipReader::open(const QString &file, QString *error)
{
    // A new QFile replaces any earlier one; when the directory cannot be read the file stays open,
    // but no names or entries are left.
    m_file = std::make_unique<QFile>(file);
    if (!m_file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = tr("文件无法打开：%1").arg(m_file->errorString());
        return false;
    }
    return readDirectory(error);
}

bool ZipReader::readDirectory(QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        // Clearing both containers keeps a half-read directory from leaving some entries visible.
        m_names.clear();
        m_entries.clear();
        return false;
    };
    // The end record lies within the last 64 KiB + 22 bytes (its comment is at most 64 KiB).
    const qint64 size = m_file->size();
    // A file shorter than this is scanned whole, and size - tailSize is then 0.
    const qint64 tailSize = std::min<qint64>(size, 65535 + 22);
    if (!m_file->seek(size - tailSize))
        return fail(damaged());
    const QByteArray tail = m_file->read(tailSize);
    qsizetype end = -1;
    // Scanning backwards lets the match nearest the end win; starting 22 bytes before the end
    // keeps every fixed field of the record inside the buffer, and a tail under 22 bytes leaves
    // end at -1.
    for (qsizetype i = tail.size() - 22; i >= 0; --i)
        if (u32(tail.constData() + i) == kEnd) {
            end = i;
            break;
        }
    if (end < 0)
        return fail(damaged());
    const char *e = tail.constData() + end;
    // Fields of the end record: total entry count at offset 10, directory size at 12, directory
    // offset at 16.
    quint64 count = u16(e + 10);
    quint64 directorySize = u32(e + 12);
    quint64 directoryOffset = u32(e + 16);
    if (count == kMax16 || directorySize == kMax32 || directoryOffset == kMax32) {
        // ZIP64: the locator stands just before the end record and names the ZIP64 end record.
        const qint64 locator = size - tailSize + end - 20;
        if (locator < 0 || !m_file->seek(locator))
            return fail(damaged());
        const QByteArray l = m_file->read(20);
        if (l.size() != 20 || u32(l.constData()) != kZip64Locator || !m_file->seek(qint64(u64(l.constData() + 8))))
            return fail(damaged());
        const QByteArray z = m_file->read(56);
        if (z.size() != 56 || u32(z.constData()) != kZip64End)
            return fail(damaged());
        // The ZIP64 end record holds the same three values as 8-byte fields at offsets 32, 40 and
        // 48.
        count = u64(z.constData() + 32);
        directorySize = u64(z.constData() + 40);
        directoryOffset = u64(z.constData() + 48);
    }
    // Each directory record takes at least 46 bytes: a count or a size beyond the file is a lie.
    if (directorySize > quint64(size) || directoryOffset > quint64(size) - directorySize || count > directorySize / 46)
        return fail(damaged());
    if (!m_file->seek(qint64(directoryOffset)))
        return fail(damaged());
    const QByteArray directory = m_file->read(qint64(directorySize));
    if (quint64(directory.size()) != directorySize)
        return fail(damaged());
    qsizetype at = 0;
    // Records are parsed in order, and `at` advances by the fixed 46 bytes plus each record's
    // name, extra and comment lengths.
    for (quint64 i = 0; i < count; ++i) {
        if (at + 46 > directory.size() || u32(directory.constData() + at) != kCentralHeader)
            return fail(damaged());
        const char *h = directory.constData() + at;
        Entry entry;
        entry.flags = u16(h + 8);
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.compressed = u32(h + 20);
        entry.uncompressed = u32(h + 24);
        const quint16 nameLength = u16(h + 28);
        const quint16 extraLength = u16(h + 30);
        const quint16 commentLength = u16(h + 32);
        entry.localOffset = u32(h + 42);
        // The variable-length parts must also lie inside the directory before the name is read.
        if (at + 46 + nameLength + extraLength + commentLength > directory.size())
            return fail(damaged());
        const QString name = QString::fromUtf8(h + 46, nameLength);
        // ZIP64 sizes and offset, in this order, for the fields that hold 0xFFFFFFFF.
        const char *extra = h + 46 + nameLength;
        // Walks the id/length blocks of the extra field; a block running past its end stops the
        // walk without failing.
        for (qsizetype x = 0; x + 4 <= extraLength;) {
            const quint16 id = u16(extra + x);
            const quint16 length = u16(extra + x + 2);
            if (x + 4 + length > extraLength)
                break;
            if (id == 0x0001) {
                const char *v = extra + x + 4;
                qsizetype left = length;
                // Only fields that hold 0xFFFFFFFF take an 8-byte value, in this order; a marked
                // field with no 8 bytes left is damage.
                for (quint64 *field : {&entry.uncompressed, &entry.compressed, &entry.localOffset}) {
                    if (*field != kMax32)
                        continue;
                    if (left < 8)
                        return fail(damaged());
                    *field = u64(v);
                    v += 8;
                    left -= 8;
                }
            }
            x += 4 + length;
        }
        // With duplicate names the first name keeps its place in m_names, while the later record's
        // entry replaces the earlier one.
        if (!m_entries.contains(name))
            m_names << name;
        m_entries.insert(name, entry);
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

QString ZipReader::find(const QString &name) const
{
    // An exact match is tried first; otherwise the first case-insensitive match in directory order
    // is returned.
    if (m_entries.contains(name))
        return name;
    for (const QString &n : m_names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

bool ZipReader::read(const QString &name, const Sink &sink, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString stored = find(name);
    if (stored.isEmpty())
        return fail(tr("工作簿中缺少 %1").arg(name));
    const Entry entry = m_entries.value(stored);
    if (entry.flags & kFlagEncrypted)
        return fail(tr("工作簿已加密，无法读取"));
    if (entry.method != kStored && entry.method != kDeflated)
        return fail(tr("工作簿使用了无法读取的压缩方式"));
    // m_limit - m_inflated is the budget left: with a 100 MiB limit and 90 MiB already inflated,
    // an entry declaring 20 MiB is refused before any seek.
    if (entry.uncompressed > quint64(m_limit - m_inflated))
        return fail(tooLargeText());
    if (!m_file->seek(qint64(entry.localOffset)))
        return fail(damaged());
    const QByteArray local = m_file->read(30);
    if (local.size() != 30 || u32(local.constData()) != kLocalHeader)
        return fail(damaged());
    // The local header's name and extra lengths, at 26 and 28, may differ from the directory's, so
    // the data start comes from the local header.
    const qint64 dataStart = qint64(entry.localOffset) + 30 + u16(local.constData() + 26) + u16(local.constData() + 28);
    // The compressed bytes must fit between the data start and the end of the file.
    if (!m_file->seek(dataStart) || entry.compressed > quint64(m_file->size() - dataStart))
        return fail(damaged());

    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate, without the zlib header and trailer that zip data
    // lacks.
    if (entry.method == kDeflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return fail(damaged());
    // Runs inflateEnd on every return path, including the early returns inside the loop.
    struct Cleanup
    {
        z_stream *z;
        bool active;
        ~Cleanup()
        {
            if (active)
                inflateEnd(z);
        }
    } cleanup{&z, entry.method == kDeflated};

    std::vector<char> input(kChunk), output(kChunk);
    quint64 left = entry.compressed;
    quint64 produced = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool finished = false;
    // Returns 0 to go on, 1 when the sink stopped, 2 when the limit is passed; bytes are counted
    // before the check, so the bytes actually produced are what the limit holds, whatever the
    // archive declares.
    const auto deliver = [&](const char *data, qsizetype size) {
        produced += quint64(size);
        m_inflated += size;
        if (m_inflated > m_limit)
            return 2; // too large
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), uInt(size));
        return sink(data, size) ? 0 : 1;
    };
    while (!finished) {
        const qint64 want = qint64(std::min<quint64>(left, quint64(kChunk)));
        // A stored entry ends when its compressed bytes are used up; deflated data must instead
        // reach its end mark.
        if (want == 0 && entry.method == kStored)
            break;
        const qint64 got = want > 0 ? m_file->read(input.data(), want) : 0;
        if (got < want || got < 0)
            return fail(damaged());
        left -= quint64(got);
        if (entry.method == kStored) {
            const int r = deliver(input.data(), got);
            // A sink that stops early ends the read as a success, with no length or checksum
            // check.
            if (r == 1)
                return true;
            if (r == 2)
                return fail(tooLargeText());
            continue;
        }
        if (got == 0)
            return fail(damaged()); // the deflated data ended before its end mark
        z.next_in = reinterpret_cast<Bytef *>(input.data());
        z.avail_in = uInt(got);
        for (;;) {
            z.next_out = reinterpret_cast<Bytef *>(output.data());
            z.avail_out = uInt(output.size());
            const int status = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR means no progress was possible with this input, which is not damage.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return fail(damaged());
            const qsizetype out = qsizetype(output.size() - z.avail_out);
            if (out > 0) {
                const int r = deliver(output.data(), out);
                if (r == 1)
                    return true;
                if (r == 2)
                    return fail(tooLargeText());
            }
            if (status == Z_STREAM_END) {
                finished = true;
                break;
            }
            // More input is needed once the input is used up and the output was not filled.
            if (status == Z_BUF_ERROR || (z.avail_in == 0 && z.avail_out != 0))
                break;
        }
    }
    // Length and checksum are only checked once the whole entry has passed through the sink.
    if (produced != entry.uncompressed || crc != entry.crc)
        return fail(damaged());
    return true;
}

bool ZipReader::readAll(const QString &name, QByteArray *out, QString *error)
{
    // The sink never stops, so the whole entry is appended; its size is bounded only by the limit.
    out->clear();
    return read(
        name,
        [out](const char *data, qsizetype size) {
            out->append(data, size);
            return true;
        },
        error);
}

} // namespace toreval
