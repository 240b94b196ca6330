// The streaming zip writer: archives are read back by other zip readers (orcus's, and
// Info-ZIP's unzip where it is installed).
#include "io/ZipWriter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <orcus/stream.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <random>
#include <vector>

using namespace toreval;

namespace {

// One archive entry: its name inside the zip and its full contents.
struct Part
{
    QByteArray name;
    QByteArray data;
};

// Some text that compresses well, followed by random bytes that do not, so that the
// compressed data spans many output buffers of either kind.
QList<Part> sampleParts()
{
    // At least 3 MiB of repeated row markup. The random part uses a fixed seed, so every run
    // writes the same bytes, and its size of 2 MiB plus 17 is not a multiple of 1024.
    QByteArray text;
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "<row r=\"" + QByteArray::number(i) + "\"><c t=\"inlineStr\"><is><t>资产</t></is></c></row>";
    std::mt19937 random(42);
    QByteArray noise(2 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random() & 0xFF);
    // The four entries cover a tiny entry, an empty entry, an entry under directories, a name with
    // brackets, and a large entry that is part compressible and part not.
    return {{"[Content_Types].xml", "<Types/>"}, {"empty/entry.txt", QByteArray()},
            {"xl/worksheets/sheet1.xml", text + noise}, {"after.txt", "the end"}};
}

// Writes the parts, each in pieces of varying size.
bool writeParts(ZipWriter &zip, const QList<Part> &parts)
{
    // The piece sizes are used in turn and the last one is cut to what remains. "the end", which
    // is 7 bytes, goes in as 1 and then min(7, 6) = 6 bytes. The empty entry gets endEntry
    // straight after beginEntry.
    const size_t pieces[] = {1, 7, 65537, 1024 * 1024 + 3, 300000};
    for (const Part &p : parts) {
        if (!zip.beginEntry(p.name))
            return false;
        size_t at = 0;
        for (int i = 0; at < size_t(p.data.size()); ++i) {
            const size_t n = std::min(pieces[i % 5], size_t(p.data.size()) - at);
            if (!zip.write(p.data.constData() + at, n))
                return false;
            at += n;
        }
        if (!zip.endEntry())
            return false;
    }
    // finish is reached only if every entry was written and closed; otherwise the first failure
    // returns false.
    return zip.finish();
}

QString unzipProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("unzip"));
}

} // namespace

class TestZipWriter : public QObject
{
    Q_OBJECT
private slots:
    void entriesReadBack_data();
    void entriesReadBack();
    void aFailedWriteIsReported_data();
    void aFailedWriteIsReported();
    void anAbandonedArchiveStopsItsThread();
};

// Each row varies the compression thread, the ZIP64 records and the compression level. Level 0
// writes stored blocks.
void TestZipWriter::entriesReadBack_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("zip64");
    QTest::addColumn<int>("level");
    QTest::newRow("on the caller's thread") << false << false << 1;
    QTest::newRow("compressed on a thread") << true << false << 1;
    QTest::newRow("stored blocks") << true << false << 0;
    QTest::newRow("zip64 records") << true << true << 6;
}

void TestZipWriter::entriesReadBack()
{
    QFETCH(bool, background);
    QFETCH(bool, zip64);
    QFETCH(int, level);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.zip");
    const QList<Part> parts = sampleParts();
    {
        // The writer is destroyed at the closing brace, before the file is measured or read.
        ZipWriter zip;
        zip.setBackgroundCompression(background);
        zip.setForceZip64(zip64);
        zip.setLevel(level);
        QVERIFY2(zip.open(path), qPrintable(zip.errorString()));
        QVERIFY2(writeParts(zip, parts), qPrintable(zip.errorString()));
        QVERIFY(zip.errorString().isEmpty());
    }
    const qint64 fileSize = QFileInfo(path).size();
    // The text alone is over 3 MiB and the random bytes do not shrink, so the file stays under 3
    // MiB only if the text was compressed.
    if (level > 0)
        QVERIFY2(fileSize < 3 * 1024 * 1024, "the text was not compressed");

    if (!zip64) {
        // orcus (as the import uses it) reads the classic format only.
        orcus::file_content content(QFile::encodeName(path).toStdString());
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t *>(content.data()), content.size());
        orcus::zip_archive archive(&stream);
        archive.load();
        QCOMPARE(archive.get_file_entry_count(), size_t(parts.size()));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QCOMPARE(QByteArray::fromStdString(std::string(archive.get_file_entry_name(size_t(i)))), parts[i].name);
            std::vector<unsigned char> data;
            QVERIFY(archive.read_file_entry(parts[i].name.toStdString(), data));
            // Only zero bytes beyond the expected length are removed, so contents that end in
            // zeros are not cut.
            while (data.size() > size_t(parts[i].data.size()) && data.back() == 0) // orcus ends it with a NUL
                data.pop_back();
            QVERIFY2(QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size())) == parts[i].data,
                     parts[i].name.constData());
        }
    }

    const QString unzip = unzipProgram();
    if (unzip.isEmpty())
        QSKIP("unzip is not installed: the archive was checked by orcus only");
    QProcess test;
    // The -t option checks every entry's data against its stored CRC, and a clean archive exits
    // with 0.
    test.start(unzip, {"-t", path});
    QVERIFY(test.waitForFinished(60000));
    QVERIFY2(test.exitCode() == 0, test.readAll().constData());
    for (const Part &p : parts) {
        QProcess extract;
        // unzip reads names as wildcard patterns, so "[" is written as "[[]" for
        // "[Content_Types].xml" to match literally.
        extract.start(unzip, {"-p", path, QString::fromUtf8(p.name).replace('[', "[[]")});
        QVERIFY(extract.waitForFinished(60000));
        QCOMPARE(extract.exitCode(), 0);
        QVERIFY2(extract.readAllStandardOutput() == p.data, p.name.constData());
    }
    if (zip64) {
        QProcess info;
        // zipinfo is used where it exists, otherwise unzip, each with -v. The verbose listing must
        // mention 64-bit sizes.
        info.start(QStandardPaths::findExecutable("zipinfo").isEmpty() ? unzip : QStringLiteral("zipinfo"),
                   {"-v", path});
        QVERIFY(info.waitForFinished(60000));
        QVERIFY2(info.readAllStandardOutput().contains("64-bit sizes"), "no ZIP64 record was written");
    }
}

void TestZipWriter::aFailedWriteIsReported_data()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("on the caller's thread") << false;
    QTest::newRow("compressed on a thread") << true;
}

// A device that takes no data (a full disk): the archive is not reported as written.
void TestZipWriter::aFailedWriteIsReported()
{
    QFETCH(bool, background);
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full on this system");
    ZipWriter zip;
    zip.setBackgroundCompression(background);
    // At level 0, the 40 writes of 256 KiB send about 10 MiB toward the device, far more than the
    // writer can hold back.
    zip.setLevel(0);
    QVERIFY(zip.open("/dev/full"));
    bool ok = true;
    QByteArray data(256 * 1024, 'x');
    ok = zip.beginEntry("a.txt");
    for (int i = 0; i < 40 && ok; ++i)
        ok = zip.write(data);
    ok = ok && zip.endEntry();
    // finish runs even after a failure, so the result also covers whatever finish reports.
    ok = zip.finish() && ok;
    QVERIFY(!ok);
    QVERIFY2(!zip.errorString().isEmpty(), "failure without a reason");
}

// The writer is destroyed in the middle of an entry while background compression is on, with
// neither endEntry nor finish called.
void TestZipWriter::anAbandonedArchiveStopsItsThread()
{
    QTemporaryDir dir;
    auto zip = std::make_unique<ZipWriter>();
    zip->setBackgroundCompression(true);
    QVERIFY(zip->open(dir.filePath("x.zip")));
    QVERIFY(zip->beginEntry("a"));
    const QByteArray data(3 * 1024 * 1024, 'y');
    QVERIFY(zip->write(data));
    zip.reset(); // must return, neither hanging nor crashing
    // The file created by open stays on disk after the writer is destroyed.
    QVERIFY(QFile::exists(dir.filePath("x.zip")));
}

QTEST_GUILESS_MAIN(TestZipWriter)
#include "tst_zipwriter.moc"
