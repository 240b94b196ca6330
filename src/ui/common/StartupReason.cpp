/*
 * Turns a diagnosis of the database file into a message saying what went wrong and what the user
 * can do. ShowStartupReason runs the diagnosis, shows any message as an error and returns the
 * fault so the caller can decide the next step.
 */
#include "StartupReason.h"

#include "MessageService.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace toreval {

namespace {
// Translations of this file are looked up under the context "StartupReason", since no QObject
// class supplies tr here.
QString tr(const char *text)
{
    return QCoreApplication::translate("StartupReason", text);
}
} // namespace

QString StartupReasonText(const QString &file, const DatabaseCheck::Diagnosis &d)
{
    const QString path = QDir::toNativeSeparators(file);
    // The folder is the absolute folder of the file, shown with the platform's separators like the
    // path.
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    switch (d.fault) {
    case DatabaseCheck::NoFault:
        return QString();
    case DatabaseCheck::FolderMissing:
        return tr("数据目录“%1”不存在（可能已被移动、改名或删除，或其所在的磁盘不可用）。\n"
                  "请选择数据库所在的目录，或选择一个目录新建数据库。")
            .arg(folder);
    case DatabaseCheck::FileMissing:
        return tr("数据目录“%1”中没有数据库文件 %2。\n请选择数据库所在的目录，或选择一个目录新建数据库。")
            .arg(folder, QFileInfo(file).fileName());
    case DatabaseCheck::NotADatabase:
        return tr("文件“%1”不是数据库文件，无法打开。\n请选择数据库所在的目录。").arg(path);
    case DatabaseCheck::Damaged:
        return tr("数据库文件“%1”已损坏，无法使用。\n请从备份恢复：可选择一个目录新建数据库，登录后用“数据备份恢复”恢复最近的备份。\n（%2）")
            .arg(path, d.detail);
    case DatabaseCheck::NewerVersion:
        // Each arg call fills the lowest remaining marker: %1 the path, %2 the file's version, %3
        // the highest version this program knows.
        return tr("数据库“%1”是新版本的程序创建或升级的（数据库版本 %2，本程序只支持到版本 %3）。\n"
                  "请安装新版本的程序后再打开它，或选择其他数据库。")
            .arg(path)
            .arg(d.version)
            .arg(Schema::latestVersion());
    case DatabaseCheck::ForeignDatabase:
        return tr("文件“%1”是其他程序的数据库，不是本系统的数据库。\n请选择数据库所在的目录。").arg(path);
    case DatabaseCheck::ReadOnly:
        return tr("数据库文件“%1”或其所在的目录是只读的，程序无法保存数据。\n"
                  "请让当前用户可以写入该目录，或选择其他目录。")
            .arg(path);
    case DatabaseCheck::OtherFault:
        return tr("无法打开数据库“%1”：%2\n请选择数据库所在的目录。").arg(path, d.detail);
    }
    return QString();
}

DatabaseCheck::Fault ShowStartupReason(const QString &file, const QString &openError)
{
    const DatabaseCheck::Diagnosis d = DatabaseCheck::diagnoseSqliteFile(file, openError);
    const QString text = StartupReasonText(file, d);
    // NoFault and any value outside the switch give an empty text, so no message is shown for
    // them.
    if (!text.isEmpty())
        MessageService::instance().show(text, MsgError);
    return d.fault;
}

} // namespace toreval
