/*
 * Builds a zip archive in one forward pass: each entry gets a local header with zero checksum and
 * sizes, its raw deflate data, then a data descriptor with the real values, and finish() writes
 * the central directory from the Entry records gathered on the way. Every archive byte passes
 * through Impl's one-megabyte output buffer, and `written` tracks the archive offset that becomes
 * each entry's offset. Calls run open, then beginEntry, write and endEntry for each entry, then
 * finish. With background compression, these calls become Commands queued to one worker thread
 * that runs the same do* functions; without it, they run on the caller's thread. The first failure
 * is kept, and later submitted commands are refused.
 */
#include "ZipWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ZipWriter", text);
}

constexpr quint64 kMax32 = 0xFFFFFFFFu;
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kDataDescriptor = 0x08074b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kEnd = 0x06054b50;
constexpr quint16 kFlagDescriptor = 0x0008;
constexpr quint16 kFlagUtf8Name = 0x0800;
constexpr quint16 kDeflated = 8;
constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01, 00:00:00
constexpr quint16 kVersionClassic = 20;
constexpr quint16 kVersionZip64 = 45;

constexpr size_t kChunk = size_t(1) << 20;   // data handed to the compressing thread at a time
constexpr size_t kOutput = size_t(1) << 20;  // compressed bytes gathered before a file write
constexpr size_t kQueuedChunks = 3;          // chunks waiting for the compressing thread

// Little-endian fields appended to a byte buffer.
struct Bytes
{
    QByteArray data;
    Bytes &u16(quint16 v)
    {
        const char b[2] = {char(v & 0xFF), char(v >> 8)};
        data.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes &u64(quint64 v)
    {
        for (int i = 0; i < 8; ++i)
            data.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes &raw(const QByteArray &b)
    {
        data.append(b);
        return *this;
    }
};

// crc is the running CRC-32 of the uncompressed data, size and compressed grow as data flows, and
// offset is where the local header starts.
struct Entry
{
    QByteArray name;
    quint32 crc = 0;
    quint64 compressed = 0;
    quint64 size = 0;
    quint64 offset = 0;
};

// Decides whether the name gets the UTF-8 flag; plain ASCII names are written without it.
bool isAscii(const QByteArray &name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// Holds both the writing state and the queue that hands commands over to the worker thread.
struct ZipWriter::Impl
{
    // ---- settings, fixed once the file is open
    int level = 6;
    bool background = false;
    bool forceZip64 = false;

    // ---- the writing side (the compressing thread when there is one, else the caller)
    QFile file;
    quint64 written = 0; // bytes of the archive so far, buffered ones included
    // Local headers, deflate output, descriptors and the directory all gather here before a file
    // write.
    std::vector<unsigned char> output = std::vector<unsigned char>(kOutput);
    size_t outputUsed = 0;
    std::vector<Entry> entries;
    z_stream stream{};
    bool streamReady = false;
    QString error; // the first failure; guarded by `mutex` while the thread runs

    ~Impl()
    {
        if (streamReady)
            deflateEnd(&stream);
    }

    // Only the first reason is kept, and failed is set for submit and hasFailed to see; the result
    // is always false, so callers can return fail(...).
    bool fail(const QString &reason)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (error.isEmpty())
            error = reason;
        failed = true;
        return false;
    }

    // An empty buffer writes nothing; a short write counts as a failure with the file's error
    // text.
    bool flushOutput()
    {
        if (outputUsed == 0)
            return true;
        const qint64 n = file.write(reinterpret_cast<const char *>(output.data()), qint64(outputUsed));
        if (n != qint64(outputUsed))
            return fail(file.errorString());
        outputUsed = 0;
        return true;
    }

    bool put(const QByteArray &bytes)
    {
        // The buffer is flushed first when the bytes would not fit, and written grows at once, so
        // offsets count bytes still in the buffer.
        if (outputUsed + size_t(bytes.size()) > output.size() && !flushOutput())
            return false;
        std::memcpy(output.data() + outputUsed, bytes.constData(), size_t(bytes.size()));
        outputUsed += size_t(bytes.size());
        written += quint64(bytes.size());
        return true;
    }

    bool doBegin(const QByteArray &name, int entryLevel)
    {
        // The offset is taken before the header is put, so it points at the header itself.
        Entry e;
        e.name = name;
        e.offset = written;
        entries.push_back(e);
        Bytes h;
        // Version, flags with the descriptor bit, method, a zero time, then the fixed date.
        h.u32(kLocalHeader).u16(kVersionClassic).u16(flagsFor(name)).u16(kDeflated).u16(0).u16(kDosDate);
        h.u32(0).u32(0).u32(0); // checksum and sizes follow the data
        h.u16(quint16(name.size())).u16(0).raw(name);
        if (!put(h.data))
            return false;
        // One deflate stream serves every entry: deflateReset plus deflateParams set this entry's
        // level, and only the first entry initializes raw deflate (-MAX_WBITS) with memory level
        // 8.
        if (streamReady) {
            if (deflateReset(&stream) != Z_OK || deflateParams(&stream, entryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
                return fail(tr("压缩失败。"));
        } else {
            if (deflateInit2(&stream, entryLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return fail(tr("压缩失败。"));
            streamReady = true;
        }
        return true;
    }

    // Runs deflate over the input set in `stream` until it is consumed (or, finishing, until
    // the stream ends), writing what comes out.
    bool deflateInput(int flush)
    {
        // The buffer is flushed only when full, and each pass adds its output to written and to
        // the entry's compressed size. With Z_NO_FLUSH it returns once the input is consumed; with
        // Z_FINISH it loops until Z_STREAM_END, Z_BUF_ERROR only meaning that no progress was
        // possible this pass.
        Entry &e = entries.back();
        for (;;) {
            if (outputUsed == output.size() && !flushOutput())
                return false;
            stream.next_out = output.data() + outputUsed;
            stream.avail_out = uInt(output.size() - outputUsed);
            const int rc = deflate(&stream, flush);
            const size_t produced = output.size() - outputUsed - stream.avail_out;
            outputUsed += produced;
            written += produced;
            e.compressed += produced;
            if (rc == Z_STREAM_END)
                return true;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return fail(tr("压缩失败。"));
            if (flush == Z_NO_FLUSH && stream.avail_in == 0)
                return true;
        }
    }

    bool doData(const char *data, size_t size)
    {
        Entry &e = entries.back();
        while (size > 0) {
            // Pieces of at most 1 GiB keep the count within uInt for crc32 and avail_in; a 3 GiB
            // write goes through in three pieces.
            const uInt piece = uInt(std::min<size_t>(size, size_t(1) << 30));
            e.crc = quint32(crc32(e.crc, reinterpret_cast<const Bytef *>(data), piece));
            e.size += piece;
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            stream.avail_in = piece;
            if (!deflateInput(Z_NO_FLUSH))
                return false;
            data += piece;
            size -= piece;
        }
        return true;
    }

    bool zip64Sizes(const Entry &e) const
    {
        // Uses >= because 0xFFFFFFFF itself is the marker that sends readers to the ZIP64 field.
        return forceZip64 || e.size >= kMax32 || e.compressed >= kMax32;
    }

    bool doEnd()
    {
        stream.next_in = nullptr;
        stream.avail_in = 0;
        // Finishing with no input drains what deflate still holds, up to its end mark.
        if (!deflateInput(Z_FINISH))
            return false;
        const Entry &e = entries.back();
        Bytes d;
        d.u32(kDataDescriptor).u32(e.crc);
        // The descriptor's sizes take 8 bytes exactly when the directory will mark them as ZIP64.
        if (zip64Sizes(e))
            d.u64(e.compressed).u64(e.size);
        else
            d.u32(quint32(e.compressed)).u32(quint32(e.size));
        return put(d.data);
    }

    static quint16 flagsFor(const QByteArray &name)
    {
        return quint16(kFlagDescriptor | (isAscii(name) ? 0 : kFlagUtf8Name));
    }

    bool doFinish()
    {
        // Because written counts every byte so far, it is the directory's offset in the archive.
        const quint64 directoryStart = written;
        for (const Entry &e : entries) {
            const bool bigSizes = zip64Sizes(e);
            const bool bigOffset = forceZip64 || e.offset >= kMax32;
            Bytes extra;
            if (bigSizes || bigOffset) {
                Bytes fields;
                // The ZIP64 field holds uncompressed size, compressed size, then offset, with only
                // the values that are marked.
                if (bigSizes)
                    fields.u64(e.size).u64(e.compressed);
                if (bigOffset)
                    fields.u64(e.offset);
                extra.u16(0x0001).u16(quint16(fields.data.size())).raw(fields.data);
            }
            // Version 45 is given only to records that carry a ZIP64 field.
            const quint16 version = extra.data.isEmpty() ? kVersionClassic : kVersionZip64;
            Bytes h;
            h.u32(kCentralHeader).u16(version).u16(version).u16(flagsFor(e.name)).u16(kDeflated).u16(0).u16(kDosDate);
            h.u32(e.crc);
            h.u32(bigSizes ? quint32(kMax32) : quint32(e.compressed));
            h.u32(bigSizes ? quint32(kMax32) : quint32(e.size));
            h.u16(quint16(e.name.size())).u16(quint16(extra.data.size())).u16(0); // no comment
            // Disk number, internal attributes and external attributes, all zero.
            h.u16(0).u16(0).u32(0);                                               // disk, attributes
            h.u32(bigOffset ? quint32(kMax32) : quint32(e.offset));
            h.raw(e.name).raw(extra.data);
            if (!put(h.data))
                return false;
        }
        const quint64 directorySize = written - directoryStart;
        const quint64 count = entries.size();
        // 0xFFFF counts as too many entries because it is the marker value in the classic record.
        const bool zip64End = forceZip64 || count >= 0xFFFF || directoryStart >= kMax32 || directorySize >= kMax32;
        Bytes t;
        if (zip64End) {
            const quint64 recordStart = written;
            // The 44 counts the record's bytes after its size field; the locator that follows
            // names disk 0, the record's offset and one disk in total.
            t.u32(kZip64End).u64(44).u16(kVersionZip64).u16(kVersionZip64).u32(0).u32(0);
            t.u64(count).u64(count).u64(directorySize).u64(directoryStart);
            t.u32(kZip64Locator).u32(0).u64(recordStart).u32(1);
        }
        t.u32(kEnd).u16(0).u16(0);
        // With ZIP64 records, the classic end record carries only markers.
        const quint16 shortCount = zip64End ? 0xFFFF : quint16(count);
        t.u16(shortCount).u16(shortCount);
        t.u32(zip64End ? quint32(kMax32) : quint32(directorySize));
        t.u32(zip64End ? quint32(kMax32) : quint32(directoryStart));
        t.u16(0);
        // The buffer is written, the file flushed, then closed, and an error from the close is
        // also reported.
        if (!put(t.data) || !flushOutput())
            return false;
        if (!file.flush())
            return fail(file.errorString());
        file.close();
        if (file.error() != QFileDevice::NoError)
            return fail(file.errorString());
        return true;
    }

    // ---- the caller's side
    struct Command
    {
        enum Kind { Begin, Data, End, Finish } kind;
        QByteArray name;
        int level = 0;
        std::vector<char> data;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Command> queue;
    // Buffers already handed over come back here so that pending can reuse them rather than
    // allocate.
    std::vector<std::vector<char>> spare; // emptied chunks for reuse
    std::thread worker;
    bool failed = false; // guarded by `mutex`
    // Touched only on the caller's thread.
    std::vector<char> pending; // data gathered for the next chunk
    bool finished = false;

    bool hasFailed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return failed;
    }

    bool run(Command &c)
    {
        switch (c.kind) {
        case Command::Begin:
            return doBegin(c.name, c.level);
        case Command::Data:
            return doData(c.data.data(), c.data.size());
        case Command::End:
            return doEnd();
        case Command::Finish:
            return doFinish();
        }
        return false;
    }

    void workerLoop()
    {
        // Notifying after each pop wakes a submit that is waiting on a full queue.
        for (;;) {
            Command c;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return !queue.empty(); });
                c = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all();
            // Once anything has failed, commands are skipped but still taken from the queue, so
            // the thread reaches Finish, its only exit; every failing run has already recorded
            // itself through fail().
            const bool ok = !hasFailed() && run(c);
            const bool last = c.kind == Command::Finish;
            // Data buffers are recycled even when skipped.
            if (c.kind == Command::Data) {
                c.data.clear();
                std::lock_guard<std::mutex> lock(mutex);
                spare.push_back(std::move(c.data));
            }
            (void)ok;
            if (last)
                return;
        }
    }

    // Hands a command over (or runs it here without a thread); false once anything failed.
    bool submit(Command c)
    {
        // Without a thread the command runs at once on the caller's thread.
        if (!background)
            return !hasFailed() && run(c);
        std::unique_lock<std::mutex> lock(mutex);
        // At most three commands wait, which bounds memory to about three chunks plus pending; a
        // failure also wakes the wait, so the caller is not left blocked.
        changed.wait(lock, [this] { return queue.size() < kQueuedChunks || failed; });
        if (failed)
            return false;
        queue.push_back(std::move(c));
        lock.unlock();
        changed.notify_all();
        return true;
    }

    bool flushPending()
    {
        // With nothing gathered, only the failure state is reported.
        if (pending.empty())
            return !hasFailed();
        Command c{Command::Data, {}, 0, {}};
        c.data.swap(pending);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A spare buffer replaces the one handed over; reserve keeps a full chunk's capacity
            // either way.
            if (!spare.empty()) {
                pending = std::move(spare.back());
                spare.pop_back();
            }
        }
        pending.clear();
        pending.reserve(kChunk);
        return submit(std::move(c));
    }

    void stopWorker()
    {
        if (!worker.joinable())
            return;
        {
            // Even after a failure (when submit refuses), the thread must be told to end.
            std::lock_guard<std::mutex> lock(mutex);
            // Finish is pushed directly, past the queue bound and the failed check that submit
            // would apply.
            queue.push_back(Command{Command::Finish, {}, 0, {}});
        }
        changed.notify_all();
        worker.join();
    }
};

ZipWriter::ZipWriter() : d(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter()
{
    // Clearing the queue and setting failed leaves the thread only the Finish to take; the QFile
    // closes with Impl.
    if (d->worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->failed = true; // the rest is abandoned: the thread only runs what it must to end
            if (d->error.isEmpty())
                d->error = tr("写入已中止。");
            d->queue.clear();
            d->queue.push_back(Impl::Command{Impl::Command::Finish, {}, 0, {}});
        }
        d->changed.notify_all();
        d->worker.join();
    }
}

void ZipWriter::setLevel(int level)
{
    // Clamped, so 12 becomes 9 and -1 becomes 0; beginEntry reads it, so a change applies from the
    // next entry on.
    d->level = qBound(0, level, 9);
}

void ZipWriter::setBackgroundCompression(bool on)
{
    d->background = on;
}

void ZipWriter::setForceZip64(bool on)
{
    d->forceZip64 = on;
}

bool ZipWriter::open(const QString &path)
{
    d->file.setFileName(path);
    // Unbuffered, since Impl gathers its own output before each write.
    if (!d->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return d->fail(tr("无法创建文件 %1：%2").arg(QDir::toNativeSeparators(path), d->file.errorString()));
    d->pending.reserve(kChunk);
    // The thread starts only if background compression was set before this call.
    if (d->background)
        d->worker = std::thread([this] { d->workerLoop(); });
    return true;
}

bool ZipWriter::beginEntry(const QByteArray &name)
{
    return d->submit(Impl::Command{Impl::Command::Begin, name, d->level, {}});
}

bool ZipWriter::write(const char *data, size_t size)
{
    if (!d->background)
        return !d->hasFailed() && d->doData(data, size);
    // Gathers data into kChunk pieces: a 2.5 MiB write onto an empty pending submits two full
    // chunks and keeps 0.5 MiB for the next write or endEntry.
    while (size > 0) {
        const size_t room = kChunk - d->pending.size();
        const size_t n = std::min(room, size);
        d->pending.insert(d->pending.end(), data, data + n);
        data += n;
        size -= n;
        if (d->pending.size() == kChunk && !d->flushPending())
            return false;
    }
    return true;
}

bool ZipWriter::endEntry()
{
    // Pending data is flushed first, so it is queued ahead of End.
    if (d->background && !d->flushPending())
        return false;
    return d->submit(Impl::Command{Impl::Command::End, {}, 0, {}});
}

bool ZipWriter::addEntry(const QByteArray &name, const QByteArray &data)
{
    // Stops at the first step that fails.
    return beginEntry(name) && write(data) && endEntry();
}

bool ZipWriter::finish()
{
    // A second call only reports whether anything failed.
    if (d->finished)
        return !d->hasFailed();
    d->finished = true;
    // In the background, the Finish command runs doFinish on the thread unless a failure came
    // first.
    if (d->background)
        d->stopWorker();
    else if (!d->hasFailed())
        d->doFinish();
    // Closes the file when doFinish did not reach its own close.
    if (d->file.isOpen())
        d->file.close();
    return !d->hasFailed();
}

QString ZipWriter::errorString() const
{
    // Locked because the worker thread may set the error.
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->error;
}

} // namespace toreval
