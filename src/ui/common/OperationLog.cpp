/*
 * Builds the texts of operation-log entries and hands them to the data module. logtext holds the
 * pure text builders; asset() goes through record(). The log* functions pass each text through
 * logOperation(), which trims and cuts it before writing, and return what was stored.
 */
#include "OperationLog.h"

#include "TdmData.h"

#include <QCoreApplication>

namespace toreval {

namespace {
// Free functions have no QObject tr(), so texts are translated in the "OperationLog" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("OperationLog", text);
}

QString codeText(const QString &code)
{
    const QString c = code.trimmed();
    return c.isEmpty() ? tr("（无）") : c;
}
} // namespace

namespace logtext {

QString stored(const QString &what)
{
    // The cut is applied after trimming, so leading blanks never take up any of the 255
    // characters.
    return what.trimmed().left(255);
}

QString record(const QString &verb, const QString &kind, const QString &code, const QString &name)
{
    // Verb and kind are joined without a space, so a filter on "新增变更记录" matches the beginning of
    // the entry.
    return verb.trimmed() + kind.trimmed() + tr("：编码 ") + codeText(code) + tr("，名称 ") + name.trimmed();
}

QString asset(const QString &verb, const QString &code, const QString &name)
{
    return record(verb, tr("资产"), code, name);
}

QString named(const QString &verb, const QString &kind, const QString &name, const QString &detail)
{
    QString text = verb.trimmed() + kind.trimmed() + tr("：") + name.trimmed();
    // A detail that is blank after trimming adds no separating comma.
    if (!detail.trimmed().isEmpty())
        text += tr("，") + detail.trimmed();
    return text;
}

} // namespace logtext

QString logOperation(const QString &what)
{
    const QString text = logtext::stored(what);
    // Without a data module nothing is written, but the text is still returned.
    if (TdmData *dm = TdmData::instance())
        dm->WriteLog(text);
    return text;
}

QString logAsset(const QString &verb, const QString &code, const QString &name)
{
    return logOperation(logtext::asset(verb, code, name));
}

QString logRecord(const QString &verb, const QString &kind, const QString &code, const QString &name)
{
    return logOperation(logtext::record(verb, kind, code, name));
}

QString logNamed(const QString &verb, const QString &kind, const QString &name, const QString &detail)
{
    return logOperation(logtext::named(verb, kind, name, detail));
}

} // namespace toreval
