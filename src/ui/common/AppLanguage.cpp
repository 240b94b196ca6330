/*
 * Sets up the program's names, the Chinese default locale and Qt's Chinese translations. It also
 * presets LC_TIME before the application exists, so dialog dates use Chinese formats. The
 * translation loader tries qtbase then qt, each first beside the program and then in Qt's folder,
 * and installs the first file that loads. After that it adds a small translator for file-dialog
 * texts that those files lack.
 */
#include "AppLanguage.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toreval {

namespace {

// Texts of Qt's dialogs that Qt's own Chinese translations lack.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // Reporting non-empty makes Qt consult this translator, which has no loaded file.
    bool isEmpty() const override { return false; }
    // Matches on both context and source text through a fixed table of five entries. Any other
    // text gives an empty string, so Qt falls back to the other installed translators.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        struct Text { const char *context, *source, *chinese; };
        static const Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
            {"QAbstractFileIconProvider", "File", "文件"},
            {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
            {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
        };
        // Null context or source returns empty rather than reaching qstrcmp.
        if (!context || !sourceText)
            return QString();
        for (const Text &t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(sourceText, t.source) == 0)
                return QString::fromUtf8(t.chinese);
        return QString();
    }
};

bool startsWithChinese(const char *variable)
{
    return qEnvironmentVariable(variable).startsWith(QStringLiteral("zh"));
}

} // namespace

void PreferChineseDatesInQtDialogs()
{
    // LC_ALL, when set, overrides LC_TIME, so setting LC_TIME would have no effect. An existing
    // Chinese LC_TIME or LANG is left alone.
    if (!qEnvironmentVariableIsEmpty("LC_ALL") || startsWithChinese("LC_TIME") || startsWithChinese("LANG"))
        return;
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

bool InstallQtChineseTranslations()
{
    // The flag is set only on success, so a failed search is repeated on the next call.
    static bool installed = false;
    if (installed)
        return true;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &base : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
        for (const QString &folder : folders) {
            // The application object parents each translator; a translator that fails to load is
            // deleted right away.
            auto *translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(chinese, base, QStringLiteral("_"), folder)) {
                QCoreApplication::installTranslator(translator);
                installed = true;
                break;
            }
            delete translator;
        }
        if (installed)
            break;
    }
    // Installed last, the extra translator is searched before the loaded file, but it answers only
    // its five texts.
    if (installed)
        QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    return installed;
}

void SetUpDesktopApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Toreval"));
    QApplication::setApplicationName(QStringLiteral("toreval"));
    // Sets Chinese (China) as the default QLocale for number and date formatting inside the
    // program.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (!InstallQtChineseTranslations())
        qWarning("Toreval: Qt's Chinese translations (qtbase_zh_CN.qm) were not found");
}

} // namespace toreval
