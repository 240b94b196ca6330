#pragma once
// Where the program keeps its settings file, database folder, templates and backups.
#include <QString>

namespace toreval {

class AppPaths
{
public:
    // The program folder: $TOREVAL_HOME when set; otherwise the folder of the
    // executable when it is writable (portable install); otherwise the user's
    // XDG data folder for Toreval. Always ends with '/'.
    static QString programFolder();
    // The settings file: config.ini in the program folder.
    static QString settingsFile();
    // The default data folder: programFolder() + "data/".
    static QString defaultDataFolder();
    // Folder of the report templates: programFolder() + "Qr/".
    static QString templateFolder();
    // The default backup folder: programFolder() + "backup/".
    static QString defaultBackupFolder();

    // Lets tests and the command-line tool pin the program folder.
    static void setProgramFolderOverride(const QString &folder);

    // Ensures a folder path ends with '/'.
    static QString withTrailingSlash(const QString &folder);
};

} // namespace toreval
