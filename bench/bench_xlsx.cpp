// Times the spreadsheet export of a large grid: 100,000 rows x 20 columns
// (8 text, 8 numeric with grid formats, 4 dates, one of them often the empty date).
// Usage: bench_xlsx [rows] [output.xlsx] (libxlsxwriter's files are output.xlsx.library.xlsx and
// output.xlsx.shared.xlsx)
//
// Why the program keeps its own streaming writer for large exports: on 1,000,000 rows x 20
// columns (2 cores, 2026-12) it took 13 s wall and 11.7 s CPU where libxlsxwriter's
// constant-memory mode took 64 s and 31.4 s for the same cells (2.7 times the CPU), both in
// 24 MB of memory; the library's file is smaller (87 MB against 108 MB, its compression level).
#include "io/XlsxExport.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

using namespace toreval;

namespace {
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("bench.xlsx");

    QList<ExportColumn> columns;
    const char *formats[] = {"0.##", "￥,0.00##", "￥,0.00", ",0.##;-,0.##"};
    for (int c = 0; c < 20; ++c) {
        ExportColumn col;
        col.caption = QStringLiteral("列%1").arg(c + 1);
        col.visible = c != 5;
        if (c >= 8 && c < 16)
            col.displayFormat = QString::fromUtf8(formats[c % 4]);
        columns << col;
    }

    const QDate base(2000, 1, 1);
    qint64 produced = 0;
    auto source = [&](QVariantList &row) {
        if (produced >= rows)
            return false;
        const qint64 i = produced++;
        for (int c = 0; c < 8; ++c)
            row << QStringLiteral("资产%1-%2 联想笔记本").arg(i).arg(c);
        for (int c = 8; c < 16; ++c)
            row << double(i % 10007) * 1.25 + c;
        row << base.addDays(i % 9000) << (i % 3 == 0 ? QDate(1900, 8, 14) : base.addDays(i % 4000))
            << QVariant(base.addDays(i % 700)) << QStringLiteral("1900-08-14");
        return true;
    };

    // The rows alone, to tell the source's share from the writer's.
    double cpu0 = cpuSeconds();
    QVariantList scratch;
    while (source(scratch))
        scratch.clear();
    const double sourceCpu = cpuSeconds() - cpu0;

    // The streaming writer, libxlsxwriter's constant-memory mode on the same rows, and (up to
    // the program's own limit for it) the shared string table.
    QList<XlsxExportOptions::Strings> modes = {XlsxExportOptions::Strings::Inline,
                                               XlsxExportOptions::Strings::LibraryInline};
    if (rows * columns.size() <= 4 * kSharedStringsCellLimit)
        modes << XlsxExportOptions::Strings::Shared;
    for (const auto mode : modes) {
        produced = 0;
        XlsxExportOptions options;
        options.strings = mode;
        QElapsedTimer timer;
        timer.start();
        cpu0 = cpuSeconds();
        // Each mode keeps its own file, to be looked at after the run.
        const char *name = mode == XlsxExportOptions::Strings::Inline          ? "inline (own writer)"
                           : mode == XlsxExportOptions::Strings::LibraryInline ? "inline (libxlsxwriter constant memory)"
                                                                               : "shared (libxlsxwriter)";
        const QString file = mode == XlsxExportOptions::Strings::Inline          ? path
                             : mode == XlsxExportOptions::Strings::LibraryInline ? path + QStringLiteral(".library.xlsx")
                                                                                 : path + QStringLiteral(".shared.xlsx");
        const XlsxExportResult r = exportXlsx(file, QStringLiteral("资产清单"), columns, source, {}, options);
        const double cpu = cpuSeconds() - cpu0;
        const double seconds = timer.elapsed() / 1000.0;
        if (!r.ok) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error));
            return 1;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%s: %lld rows x %lld columns: %.2f s wall, %.2f s CPU (of which the row source "
                    "%.2f s), file %.1f MB, peak memory so far %.0f MB\n",
                    name, static_cast<long long>(r.rows),
                    static_cast<long long>(columns.size()), seconds, cpu, sourceCpu,
                    QFileInfo(file).size() / 1048576.0, usage.ru_maxrss / 1024.0);
    }
    return 0;
}
