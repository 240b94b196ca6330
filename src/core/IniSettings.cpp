/*
 * Reads and writes key=value settings in an INI-style text file, re-reading the whole file on
 * every call. readLines decodes the bytes as UTF-8 with a BOM, as plain UTF-8 or with a legacy
 * codec. It records the encoding and line ending in a FileForm. The writers edit the line list and
 * hand the same FileForm to writeLines, so a rewritten file keeps its encoding and line endings.
 * Section and key names match with letter case ignored, and the first match in file order wins.
 */
#include "IniSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

namespace toreval {

namespace {

// The name is trimmed, so "[ Main ]" names the section Main.
bool isSectionLine(const QString &trimmed, QString *name)
{
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        if (name)
            *name = trimmed.mid(1, trimmed.size() - 2).trimmed();
        return true;
    }
    return false;
}

bool splitKeyLine(const QString &line, QString *key, QString *value)
{
    const QString trimmed = line.trimmed();
    // Lines starting with ";" or "#" are comments, and a line without "=" is ignored.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return false;
    // The split is at the first "=", so "a=b=c" gives key a and value "b=c".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1);
    // Leading blanks of the value are not part of it; trailing blanks are kept
    // out as well (a hand-edited file may have them).
    *value = value->trimmed();
    return !key->isEmpty();
}

} // namespace

IniSettings::IniSettings(QString filePath) : m_path(std::move(filePath)) {}

// The file's text. A file that is not valid UTF-8 was written by an older installation in
// the Chinese ANSI code page (GBK); it is read, and written back, in GB18030 (which contains
// GBK), so that none of its bytes is lost. Where no GB18030 converter exists, Latin-1 carries
// every byte through unchanged.
QStringList IniSettings::readLines(FileForm *form) const
{
    // The form is reset first, so a missing file reports UTF-8 with LF line ends.
    if (form)
        *form = FileForm();
    QFile f(m_path);
    if (m_path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    QString text;
    // After the BOM is removed, the encoding stays empty, so writeLines encodes the text as UTF-8.
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
        text = QString::fromUtf8(data);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(data);
        if (utf8.hasError()) {
            // This decoder only tests whether a GB18030 converter exists before the real decoder
            // is chosen.
            QStringDecoder legacy(legacyEncoding().constData());
            const QByteArray name = legacy.isValid() ? legacyEncoding() : QByteArray("ISO-8859-1");
            QStringDecoder decoder(name.constData());
            text = decoder.decode(data);
            if (form)
                form->encoding = name;
        }
    }
    // One CRLF is enough to mark the file as CRLF; every CRLF and lone CR then becomes LF.
    if (form)
        form->crlf = text.contains(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty last element; removing it keeps writeLines, which appends
    // one line end, from adding a blank line on every save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray IniSettings::legacyEncoding()
{
    return QByteArrayLiteral("GB18030");
}

bool IniSettings::writeLines(const QStringList &lines, const FileForm &form)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile replaces the file only on commit(), so a failed open or short write leaves the old
    // file as it was.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QString lineEnd = form.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString text = lines.join(lineEnd) + lineEnd;
    QByteArray data;
    if (form.encoding.isEmpty()) {
        data = text.toUtf8();
    } else {
        QStringEncoder encoder(form.encoding.constData());
        data = encoder.encode(text);
    }
    if (out.write(data) != data.size())
        return false;
    return out.commit();
}

bool IniSettings::lookup(const QStringList &lines, const QString &section, const QString &key,
                         QString *value) const
{
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (isSectionLine(line.trimmed(), &name)) {
            // A repeated section with the same name turns matching back on, so its keys are found
            // too.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (splitKeyLine(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (value)
                *value = v;
            return true;
        }
    }
    return false;
}

QString IniSettings::readString(const QString &section, const QString &key, const QString &def) const
{
    QString v;
    return lookup(readLines(), section, key, &v) ? v : def;
}

int IniSettings::readInteger(const QString &section, const QString &key, int def) const
{
    QString v;
    if (!lookup(readLines(), section, key, &v))
        return def;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (ok)
        return n;
    // Hexadecimal values such as 0x10 are accepted as well.
    const int h = v.trimmed().toInt(&ok, 0);
    return ok ? h : def;
}

bool IniSettings::readBool(const QString &section, const QString &key, bool def) const
{
    QString v;
    if (!lookup(readLines(), section, key, &v))
        return def;
    // Besides the words, any integer counts, with non-zero as true (e.g. "2"); other text gives
    // def.
    const QString t = v.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no"))
        return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n != 0 : def;
}

bool IniSettings::writeString(const QString &section, const QString &key, const QString &value)
{
    if (m_path.isEmpty())
        return false;
    FileForm form;
    QStringList lines = readLines(&form);
    int sectionStart = -1; // index of the section line
    int sectionEnd = -1;   // index after the last key line of the section
    int keyLine = -1;
    bool inSection = false;
    // The scan stops at the key or at the next section line after the match, so only the first
    // section of that name is edited. sectionEnd sits after the last key line, so a new key goes
    // below the existing keys, ahead of any blank or comment lines that follow them.
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i].trimmed(), &name)) {
            if (inSection)
                break;
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                sectionStart = i;
                sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (splitKeyLine(lines[i], &k, &v)) {
            sectionEnd = i + 1;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                keyLine = i;
                break;
            }
        }
    }
    QString oneLine = value;
    // A value must fit on one line, so "a\nb" is stored as "a b".
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (keyLine >= 0) {
        const int eq = lines[keyLine].indexOf(QLatin1Char('='));
        // The text left of "=" is kept as it stood, including the key's spelling and spacing.
        lines[keyLine] = lines[keyLine].left(eq) + QLatin1Char('=') + oneLine;
    } else if (sectionStart >= 0) {
        lines.insert(sectionEnd, key + QLatin1Char('=') + oneLine);
    } else {
        // A new section is set apart by a blank line unless the file already ends with one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + oneLine;
    }
    return writeLines(lines, form);
}

bool IniSettings::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniSettings::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniSettings::sectionExists(const QString &section) const
{
    for (const QString &line : readLines()) {
        QString name;
        if (isSectionLine(line.trimmed(), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IniSettings::valueExists(const QString &section, const QString &key) const
{
    return lookup(readLines(), section, key, nullptr);
}

bool IniSettings::eraseSection(const QString &section)
{
    FileForm form;
    const QStringList lines = readLines(&form);
    QStringList out;
    bool skipping = false;
    bool found = false;
    for (const QString &line : lines) {
        QString name;
        if (isSectionLine(line.trimmed(), &name)) {
            // Every section of that name is dropped, with all its lines up to the next section
            // line; lines before the first section are kept.
            skipping = name.compare(section, Qt::CaseInsensitive) == 0;
            found = found || skipping;
        }
        if (!skipping)
            out << line;
    }
    // When there is nothing to remove, the file is not rewritten.
    if (!found)
        return true;
    return writeLines(out, form);
}

} // namespace toreval
