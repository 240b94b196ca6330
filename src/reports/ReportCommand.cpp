/*
 * Runs the command-line report. It checks the output path, then loads and classifies the template,
 * opens the database, builds the asset filter from the options, binds the list rows as frxDM in a
 * private registry, and writes PDF, XLSX or CSV through a temporary file. Any step that cannot go
 * on throws Refusal, or a store throws DbError. runReportCommand turns either into a message on
 * the error stream and exit code 1. The path and template checks run before the database is
 * opened.
 */
#include "ReportCommand.h"

#include "RegisterReportSource.h"
#include "ReportEngine.h"
#include "TemplateCatalog.h"

#include "core/AssetFilter.h"
#include "db/AssetStore.h"
#include "db/CategoryTreeStore.h"
#include "db/DatabaseCheck.h"
#include "db/EngineDriver.h"
#include "db/DbError.h"
#include "db/ImportStore.h"
#include "db/Schema.h"
#include "db/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace toreval {

namespace {

const QString kOperator = QStringLiteral("toreval-cli");

// Why the command stops: the message goes to the error stream and the command exits with 1.
struct Refusal
{
    QString message;
};

QString quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

std::unique_ptr<Database> openDatabase(const ConnectionSpec &spec)
{
    // Existence is checked first, then the diagnosis, so a missing, damaged or non-database file
    // each gets its own message before openPrepared is tried.
    if (!spec.driver().databaseExists(spec))
        throw Refusal{QStringLiteral("无法打开数据库 %1：数据库文件不存在").arg(spec.describe())};
    const DatabaseCheck::Diagnosis d = spec.driver().diagnose(spec);
    if (d.fault == DatabaseCheck::Damaged)
        throw Refusal{QStringLiteral("数据库 %1 已损坏：%2").arg(spec.describe(), d.detail)};
    if (d.fault == DatabaseCheck::NotADatabase)
        throw Refusal{QStringLiteral("%1 不是数据库文件").arg(spec.file)};
    QString error;
    std::unique_ptr<Database> db = Schema::openPrepared(spec, &error);
    if (!db)
        throw Refusal{QStringLiteral("无法打开数据库 %1：%2").arg(spec.describe(), error)};
    return db;
}

// The register's 使用部门 list entry of that name (letter case ignored, as the column compares).
QString findDepartment(Database &db, const QString &name)
{
    // The name is trimmed, and the returned value is the list's stored spelling, so the filter
    // uses the list's own letter case.
    const QString wanted = name.trimmed();
    for (const QString &dept : AssetStore(db).codeNames(QStringLiteral("usedept")))
        if (dept.compare(wanted, Qt::CaseInsensitive) == 0)
            return dept;
    // No matching entry stops the command instead of printing a report for an unknown department.
    throw Refusal{QStringLiteral("没有名为%1的使用部门").arg(quoted(wanted))};
}

// The path of the category tree's node named by its path ("\\电脑\笔记本", "电脑\笔记本",
// "电脑/笔记本") or, when only one node has it, by its name ("笔记本").
QString findCategory(Database &db, const QString &text)
{
    // Slashes become backslashes, and leading and trailing separators are removed, so "/a/b/" and
    // "\\a\b" both compare as "a\b".
    auto stripped = [](QString path) {
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        while (path.startsWith(QLatin1Char('\\')))
            path.remove(0, 1);
        while (path.endsWith(QLatin1Char('\\')))
            path.chop(1);
        return path.trimmed();
    };
    const QString wanted = stripped(text);
    const QList<CategoryTreeStore::Node> nodes = CategoryTreeStore(db).nodes(QStringLiteral("type"));
    QStringList named;
    if (!wanted.isEmpty()) {
        // A match on the whole path returns at once. Name matches are only collected, so that a
        // name shared by nodes under different parents can be refused with all their paths listed.
        for (const CategoryTreeStore::Node &node : nodes) {
            if (stripped(node.path).compare(wanted, Qt::CaseInsensitive) == 0)
                return node.path;
            if (node.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                named << node.path;
        }
    }
    // Empty input matches nothing and falls through to the "no such category" refusal.
    if (named.size() == 1)
        return named.first();
    if (named.size() > 1)
        throw Refusal{QStringLiteral("名为%1的资产分类不止一个，请写出它的路径：%2")
                          .arg(quoted(wanted), named.join(QStringLiteral("、")))};
    throw Refusal{QStringLiteral("没有名为%1的资产分类").arg(quoted(text.trimmed()))};
}

// How the template gets its rows, or why the command cannot give them.
RegisterReportSource::Kind registerKind(const QString &name, const Report &report)
{
    // The printable list templates are joined in advance for use in the refusal messages below.
    const QString listed = RegisterReportSource::listTemplates().join(QStringLiteral("、"));
    const RegisterReportSource::Kind kind = RegisterReportSource::kindOf(name);
    if (kind == RegisterReportSource::Kind::CurrentAsset)
        throw Refusal{QStringLiteral("报表%1打印主窗口当前资产的卡片和它的记录，命令行无法生成；"
                                     "命令行可打印资产列表的报表：%2")
                          .arg(quoted(name), listed)};
    // List, ByDepartment and ByCategory are returned unchanged.
    if (kind != RegisterReportSource::Kind::None)
        return kind;
    // Every other built-in template gets its rows from a window, so it is refused.
    if (TemplateCatalog::isBuiltIn(name))
        throw Refusal{QStringLiteral("报表%1的数据来自它的统计或记录窗口，不是资产列表，命令行无法生成；"
                                     "命令行可打印资产列表的报表：%2")
                          .arg(quoted(name), listed)};
    // The user's own template: printed from the asset list when that is all it reads.
    QStringList others;
    // A user's template is accepted only when every source it reads is frxDM, in any case. A
    // template that reads no source at all also passes as a List.
    for (const QString &source : RegisterReportSource::sourcesRead(report))
        if (source.compare(DataSourceRegistry::frxDM, Qt::CaseInsensitive) != 0)
            others << source;
    if (!others.isEmpty())
        throw Refusal{QStringLiteral("报表%1读取数据源%2，命令行只能提供资产列表（frxDM），无法生成")
                          .arg(quoted(name), others.join(QStringLiteral("、")))};
    return RegisterReportSource::Kind::List;
}

// The output's place, checked before anything is read.
void checkOutput(const QString &output, QString *suffix)
{
    if (output.trimmed().isEmpty())
        throw Refusal{QStringLiteral("没有指定输出文件（--output FILE.pdf|.xlsx|.csv）")};
    *suffix = QFileInfo(output).suffix().toLower();
    if (*suffix != QLatin1String("pdf") && *suffix != QLatin1String("xlsx") &&
        *suffix != QLatin1String("csv"))
        throw Refusal{QStringLiteral("不支持的输出文件类型%1：请用 .pdf、.xlsx 或 .csv")
                          .arg(quoted(QFileInfo(output).fileName()))};
    const QFileInfo file(output);
    if (file.isDir())
        throw Refusal{QStringLiteral("无法写入文件%1：这是一个文件夹").arg(quoted(output))};
    // The folder must already exist; the command does not create it.
    if (!file.absoluteDir().exists())
        throw Refusal{QStringLiteral("无法写入文件%1：文件夹%2不存在")
                          .arg(quoted(output), quoted(file.absolutePath()))};
}

// Writes the report beside the output under a temporary name and puts it in the output's place
// only when it was written whole; anything that fails leaves no file behind.
void writeReport(ReportEngine &engine, const QString &output, const QString &suffix)
{
    const QFileInfo target(output);
    // The temporary file sits in the output's own folder, so the final rename stays within one
    // directory.
    QTemporaryFile temporary(
        target.absoluteDir().filePath(QStringLiteral(".toreval-report-XXXXXX.") + suffix));
    if (!temporary.open())
        throw Refusal{QStringLiteral("无法写入文件%1：%2").arg(quoted(output), temporary.errorString())};
    const QString path = temporary.fileName();
    // The file is closed so the exporter can open the path itself. The QTemporaryFile still owns
    // the name and removes the file when it goes out of scope, as it does on every thrown refusal.
    temporary.close();
    QString error;
    bool ok;
    if (suffix == QLatin1String("pdf"))
        ok = engine.exportPdf(path, &error);
    else if (suffix == QLatin1String("xlsx"))
        ok = engine.exportXlsx(path, &error);
    else
        ok = engine.exportCsv(path, &error);
    // An empty file counts as a failure even when the exporter reported success.
    if (!ok || QFileInfo(path).size() == 0) {
        QFile::remove(path);
        throw Refusal{QStringLiteral("报表未能写入%1：%2")
                          .arg(quoted(output), error.isEmpty() ? QStringLiteral("写入失败") : error)};
    }
    // QTemporaryFile creates owner-only files. The finished report also gets read access for group
    // and others.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (std::rename(QFile::encodeName(path).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // The errno text is taken before QFile::remove runs, since the removal could change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(path);
        throw Refusal{QStringLiteral("无法写入文件%1：%2").arg(quoted(output), reason)};
    }
    temporary.setAutoRemove(false); // its name now belongs to the report
}

} // namespace

int runReportCommand(const ConnectionSpec &spec, const ReportCommandOptions &options, CommandStreams io)
{
    // The database outlives the engine and the rows it reads.
    std::unique_ptr<Database> db;
    // db is declared before this block, so the registry, engine and rows made inside it are
    // destroyed before the database.
    try {
        QString suffix;
        checkOutput(options.output, &suffix);

        const QString name = TemplateCatalog::baseName(options.templateName.trimmed());
        if (name.isEmpty() || !TemplateCatalog::exists(name))
            throw Refusal{
                QStringLiteral("没有名为%1的报表模板；可用的模板：%2")
                    .arg(quoted(options.templateName), TemplateCatalog::names().join(QStringLiteral("、")))};
        DataSourceRegistry registry;
        ReportEngine engine(&registry);
        const ReportEngine::LoadResult loaded = TemplateCatalog::load(engine, name);
        // An empty engine error is reported as a missing file.
        if (loaded != ReportEngine::LoadResult::Loaded)
            throw Refusal{QStringLiteral("报表模板%1已损坏，无法读取（%2）：%3")
                              .arg(quoted(name), TemplateCatalog::resolve(name),
                                   engine.errorString().isEmpty() ? QStringLiteral("文件不存在")
                                                                  : engine.errorString())};
        // The loaded report is passed in so that a user's template can be judged by the sources it
        // reads.
        const RegisterReportSource::Kind kind = registerKind(name, engine.report());

        db = openDatabase(spec);
        AssetFilter filter;
        // The filter's own ordering is cleared; the order comes from the report kind when the rows
        // are built.
        filter.orderBy.clear();
        if (!options.department.trimmed().isEmpty()) {
            filter.listColumn = QStringLiteral("F_useDept");
            filter.listValue = findDepartment(*db, options.department);
        }
        if (!options.category.trimmed().isEmpty())
            filter.categoryPath = findCategory(*db, options.category);
        // Scrapped assets are left out unless the option asks for them.
        filter.scrapped = options.scrapped ? AssetFilter::Scrapped::Include : AssetFilter::Scrapped::Exclude;

        const std::shared_ptr<RowSourceDataSource> rows =
            RegisterReportSource::rows(*db, AssetStore::listStatement(*db, filter), kind);
        if (!rows->isValid())
            throw Refusal{QStringLiteral("读取资产列表失败：%1").arg(rows->errorString())};
        // An empty result stops the command instead of writing an empty report.
        if (rows->rowCount() == 0)
            throw Refusal{QStringLiteral("没有符合条件的资产，报表%1未生成").arg(quoted(name))};
        // frxDM is bound in the command's own registry, the one the engine was created with.
        registry.bind(DataSourceRegistry::frxDM, rows);
        engine.setVariable(QStringLiteral("CompanyName"), SettingsStore(*db).companyName().trimmed());

        // The page count is taken before export. Listed problems are only printed as warnings and
        // do not stop the output.
        const int pages = engine.pageCount();
        for (const QString &problem : engine.problems())
            io.err << "报表" << quoted(name) << "：" << problem << "\n";
        writeReport(engine, options.output, suffix);

        QString log = QStringLiteral("打印报表：%1，%2 条资产，输出到 %3")
                          .arg(name)
                          .arg(rows->rowCount())
                          .arg(QDir::toNativeSeparators(QFileInfo(options.output).absoluteFilePath()));
        // The log entry is written only after the report is in its place.
        ImportStore::writeLog(*db, kOperator, log);
        io.out << "report " << name << " written to " << options.output << ": " << rows->rowCount()
               << (rows->rowCount() == 1 ? " asset" : " assets");
        if (suffix == QLatin1String("pdf"))
            io.out << ", " << pages << (pages == 1 ? " page" : " pages");
        io.out << "\n";
        return 0;
    } catch (const Refusal &r) {
        io.err << r.message << "\n";
        return 1;
    } catch (const DbError &e) {
        io.err << "报表未生成：" << e.text() << "\n";
        return 1;
    }
}

} // namespace toreval
