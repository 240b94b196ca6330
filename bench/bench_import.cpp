// Times the spreadsheet import of 100,000 rows: reading the sheet, building the
// preview (conversion through the mapping of a new database) and the one-batch
// write with the clean-up into a new SQLite database, for an .xlsx workbook and
// a CSV file holding the same rows. Each format runs in a process of its own so
// that the peak memory (maximum resident set) belongs to that format alone.
// Usage: bench_import [rows]
#include "db/ImportStore.h"
#include "db/Schema.h"
#include "io/AssetImport.h"
#include "io/SheetReader.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

using namespace toreval;

namespace {

// The thirteen headings of the header row, shared by both writers; index c here matches the column
// each data value is written to, so the xlsx and the CSV line up column for column.
const char *const kHeadings[] = {"编码", "名称", "资产分类", "规格", "使用部门", "数量", "单价",
                                 "原值", "购入日期", "启用日期", "预计使用年限", "净残值率(%)", "备注"};

// The peak resident set of this process image (VmHWM: unlike getrusage's
// maximum, it starts afresh at exec).
long peakKb()
{
    // Returns the figure in kB as the file states it, e.g. "VmHWM:    51234 kB" gives 51234 after
    // dropping the six-character label and taking the first word; an unreadable file or a missing
    // line gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

QString code(int i)
{
    // Pads to at least seven digits, so i = 42 gives "ZC0000042" and every row gets a distinct
    // code.
    return QStringLiteral("ZC%1").arg(i, 7, 10, QLatin1Char('0'));
}

// Numbers vary by row so the import converts real values: for i = 3 the quantity is 1 + 3 % 5 = 4,
// the unit price 1000 + 3 * 0.5 = 1001.5 and the original value 4 * 1001.5 = 4006.
void writeXlsx(const QString &file, int rows)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资产");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int c = 0; c < 13; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeadings[c], nullptr);
    for (int i = 0; i < rows; ++i) {
        const lxw_row_t r = lxw_row_t(i + 1);
        worksheet_write_string(ws, r, 0, code(i).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 1, "联想台式电脑", nullptr);
        worksheet_write_string(ws, r, 2, "\\\\电子设备\\电脑", nullptr);
        worksheet_write_string(ws, r, 3, "ThinkCentre M720", nullptr);
        worksheet_write_string(ws, r, 4, i % 2 ? "财务部" : "行政部", nullptr);
        worksheet_write_number(ws, r, 5, 1 + i % 5, nullptr);
        worksheet_write_number(ws, r, 6, 1000 + i % 997 * 0.5, nullptr);
        worksheet_write_number(ws, r, 7, (1 + i % 5) * (1000 + i % 997 * 0.5), nullptr);
        // A serial day number shown with the date format; the CSV writer turns the same number
        // into ISO text by adding it to 1899-12-30, so both files carry the same purchase dates.
        worksheet_write_number(ws, r, 8, 40000 + i % 5000, date);
        worksheet_write_string(ws, r, 9, "2024-03-15", nullptr);
        worksheet_write_number(ws, r, 10, 5 + i % 10, nullptr);
        worksheet_write_number(ws, r, 11, 5, nullptr);
        worksheet_write_string(ws, r, 12, "批量导入", nullptr);
    }
    workbook_close(wb);
}

void writeCsv(const QString &file, int rows)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QByteArray line;
    for (int c = 0; c < 13; ++c)
        line += QByteArray(kHeadings[c]) + (c < 12 ? "," : "\r\n");
    f.write(line);
    for (int i = 0; i < rows; ++i) {
        // Each later arg() fills the lowest placeholder still open, so the chain fills %3 to %7 in
        // order; doubles use the shortest form, so 1001.5 prints as "1001.5".
        const QString row = QStringLiteral("%1,联想台式电脑,\\\\电子设备\\电脑,ThinkCentre M720,%2,%3,%4,%5,%6,2024/3/5,%7,5,批量导入\r\n")
                                .arg(code(i), i % 2 ? QStringLiteral("财务部") : QStringLiteral("行政部"))
                                .arg(1 + i % 5)
                                .arg(1000 + i % 997 * 0.5)
                                .arg((1 + i % 5) * (1000 + i % 997 * 0.5))
                                .arg(QDate(1899, 12, 30).addDays(40000 + i % 5000).toString(Qt::ISODate))
                                .arg(5 + i % 10);
        f.write(row.toUtf8());
    }
}

// Runs inside a child process, so VmHWM covers only this format; the timer is restarted after each
// stage, splitting read, preview and write.
int runOne(const QString &file)
{
    QTemporaryDir dir;
    const QString format = QFileInfo(file).suffix();
    QString error;
    std::unique_ptr<Database> db = Schema::createSqlitePrepared(dir.filePath("bench.db"), &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const long before = peakKb();
    QElapsedTimer t;
    t.start();
    SheetTable sheet;
    if (!SheetReader::readSheet(file, QString(), &sheet, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 readMs = t.restart();
    const QList<ImportMapping> mapping = AssetImport::withoutMissing(sheet, ImportStore::mapping(*db));
    // Both callbacks always return true, so the benchmark never stops a stage early.
    const ImportPreview preview = AssetImport::preview(sheet, mapping, [](int, int) { return true; });
    const qint64 previewMs = t.restart();
    const long afterPreview = peakKb();
    const ImportOutcome outcome = ImportStore::write(*db, mapping, preview.rows, ImportChoices(), DeptScope(),
                                                     [](qint64) { return true; });
    // Any refused row fails the run with exit code 1; only the first refusal is reported.
    if (!outcome.refused.isEmpty()) {
        std::fprintf(stderr, "row %d refused: %s\n", outcome.refused.first().sheetRow,
                     qPrintable(outcome.refused.first().reason));
        return 1;
    }
    const qint64 added = outcome.added;
    const qint64 writeMs = t.elapsed();
    const int rows = int(sheet.rows.size());
    std::printf("%-4s %d rows (%.1f MB file): read %lld ms, preview %lld ms, write %lld ms (%lld assets); "
                "read+preview %lld ms; peak RSS %.0f MB (%.0f MB before reading, %.0f MB after preview)\n",
                qPrintable(format), rows, double(QFileInfo(file).size()) / 1e6, readMs, previewMs, writeMs, added,
                readMs + previewMs, peakKb() / 1024.0, before / 1024.0, afterPreview / 1024.0);
    // Succeeds only when the sheet had rows and every one of them became an asset.
    return added == rows && rows > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--run")
        return runOne(QString::fromLocal8Bit(argv[2]));
    // A non-numeric argument gives 0 rows, and each child then exits with 1 because rows > 0
    // fails.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // The workbooks are written here; each is read in a process of its own.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("bench.xlsx"), csv = dir.filePath("bench.csv");
    writeXlsx(xlsx, rows);
    writeCsv(csv, rows);
    int rc = 0;
    // The formats run one after the other; exit codes are ORed, so one failing child makes the
    // whole run fail.
    for (const QString &file : {xlsx, csv}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run"), file});
        // Waits with no timeout, which also keeps the temporary directory holding both files alive
        // until each child has read its file.
        p.waitForFinished(-1);
        rc |= p.exitCode();
    }
    return rc;
}
