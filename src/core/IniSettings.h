#pragma once
// The settings file config.ini: an INI file whose section and key names are
// compared without regard to letter case. Every value is read from or written
// to the file at the moment of use, so several windows (and several running
// programs) always see the latest value. A missing file reads as empty and is
// created on the first write.
#include <QString>
#include <QStringList>

namespace toreval {

class IniSettings
{
public:
    explicit IniSettings(QString filePath = QString());

    QString filePath() const { return m_path; }
    void setFilePath(const QString &path) { m_path = path; }

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    // Writes one value; returns false when the file cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool eraseSection(const QString &section);

    // The encoding of a settings file that is not UTF-8 (written by older installations).
    static QByteArray legacyEncoding();

private:
    // How the file was written, so that it is written back the same way.
    struct FileForm
    {
        QByteArray encoding; // empty: UTF-8
        bool crlf = false;   // Windows line ends
    };
    QStringList readLines(FileForm *form = nullptr) const;
    bool writeLines(const QStringList &lines, const FileForm &form);
    bool lookup(const QStringList &lines, const QString &section, const QString &key, QString *value) const;

    QString m_path;
};

} // namespace toreval
