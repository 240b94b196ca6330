#include "AppLanguage.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toreval {

bool InstallQtChineseTranslations()
{
    static bool installed = false;
    if (installed)
        return true;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &base : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
        for (const QString &folder : folders) {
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
    return installed;
}

void SetUpDesktopApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Toreval"));
    QApplication::setApplicationName(QStringLiteral("toreval"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (!InstallQtChineseTranslations())
        qWarning("Toreval: Qt's Chinese translations (qtbase_zh_CN.qm) were not found");
}

} // namespace toreval
