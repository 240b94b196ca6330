// Data exports of a report: the rows of the source the report walks, one line per row.

#include "ReportEngine.h"
#include "ReportExpression.h"

#include "io/XlsxExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace toreval {

namespace {

// Looks the text up in the "toreval::ReportEngine" context, so these messages are translated
// alongside the engine's other messages.
QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::ReportEngine", text);
}

bool writeAll(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // open, short write or commit leaves any existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = tr("无法写入文件“%1”：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    return true;
}

QString csvField(const QString &text)
{
    // A field is quoted only when it holds the separator, a quote or a line break; for example
    // a"b;c becomes "a""b;c", with the inner quote doubled.
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isNumber(const QVariant &v)
{
    // Only these stored numeric types count, so a string of digits such as "42" is text; HTML
    // cells and XLSX column types both depend on this check.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString noSourceMessage()
{
    return tr("报表没有可导出的数据源");
}

} // namespace

std::shared_ptr<DataSource> ReportEngine::exportSource() const
{
    // The first master band whose named source is bound in the registry wins; a band naming an
    // unbound source is skipped, and frxDM is used only when no band qualifies, giving null when
    // that is unbound too.
    for (const ReportBand &b : m_report.bands) {
        if (b.kind == ReportBand::MasterData && !b.dataSource.isEmpty()) {
            if (auto s = m_registry->source(b.dataSource))
                return s;
        }
    }
    return m_registry->source(DataSourceRegistry::frxDM);
}

bool ReportEngine::exportCsv(const QString &fileName, QString *error)
{
    const std::shared_ptr<DataSource> source = exportSource();
    if (!source) {
        if (error)
            *error = noSourceMessage();
        return false;
    }
    const int fields = source->fieldCount();
    QString out;
    QStringList line;
    // The header line carries the field captions, and every line ends in CRLF.
    for (int f = 0; f < fields; ++f)
        line << csvField(source->fieldCaption(f));
    out += line.join(QLatin1Char(';')) + QLatin1String("\r\n");
    // A default-constructed format prints each value plainly, ignoring any format the template's
    // objects set.
    const ReportDisplayFormat plain;
    for (int row = 0; row < source->rowCount(); ++row) {
        line.clear();
        for (int f = 0; f < fields; ++f)
            line << csvField(formatReportValue(source->value(row, f), plain));
        out += line.join(QLatin1Char(';')) + QLatin1String("\r\n");
    }
    // This check comes after every row has been read, because reading the values is what records a
    // read error; on failure nothing is written.
    if (failOnReadError(error))
        return false;
    return writeAll(fileName, out.toUtf8(), error);
}

bool ReportEngine::exportHtml(const QString &fileName, QString *error)
{
    const std::shared_ptr<DataSource> source = exportSource();
    if (!source) {
        if (error)
            *error = noSourceMessage();
        return false;
    }
    const int fields = source->fieldCount();
    const QString title = m_report.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : m_report.title;
    QString out;
    // Both %1 placeholders take the same escaped title, which falls back to the file's base name,
    // so "list.html" gets the title "list".
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "<style>table{border-collapse:collapse}th,td{border:1px solid #888;padding:2px 6px}"
                          "td.n{text-align:right}</style>\n</head>\n<body>\n<h1>%1</h1>\n<table>\n<tr>")
               .arg(title.toHtmlEscaped());
    for (int f = 0; f < fields; ++f)
        out += QStringLiteral("<th>%1</th>").arg(source->fieldCaption(f).toHtmlEscaped());
    out += QStringLiteral("</tr>\n");
    const ReportDisplayFormat plain;
    for (int row = 0; row < source->rowCount(); ++row) {
        out += QStringLiteral("<tr>");
        for (int f = 0; f < fields; ++f) {
            const QVariant v = source->value(row, f);
            // Numeric cells get class "n", which the stylesheet above right-aligns.
            out += (isNumber(v) ? QStringLiteral("<td class=\"n\">%1</td>") : QStringLiteral("<td>%1</td>"))
                       .arg(formatReportValue(v, plain).toHtmlEscaped());
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    if (failOnReadError(error))
        return false;
    return writeAll(fileName, out.toUtf8(), error);
}

bool ReportEngine::exportXlsx(const QString &fileName, QString *error)
{
    const std::shared_ptr<DataSource> source = exportSource();
    if (!source) {
        if (error)
            *error = noSourceMessage();
        return false;
    }
    const int fields = source->fieldCount();
    const int rows = source->rowCount();

    // A column takes the number format of a text that shows its field alone; other numeric
    // columns show their decimals as they are.
    QList<ExportColumn> columns;
    for (int f = 0; f < fields; ++f) {
        ExportColumn column;
        column.caption = source->fieldCaption(f);
        bool numeric = false;
        // A column is numeric only when its first non-null value is a number; a column with no
        // non-null value at all is exported as text.
        for (int row = 0; row < rows; ++row) {
            const QVariant v = source->value(row, f);
            if (v.isNull() || !v.isValid())
                continue;
            numeric = isNumber(v);
            break;
        }
        if (numeric) {
            // This default shows up to ten decimals and drops trailing zeros, so 2.5 prints as
            // 2.5, not 2.5000000000.
            column.displayFormat = QStringLiteral("0.##########");
            for (const ReportBand &b : m_report.bands) {
                for (const ReportObject &o : b.objects) {
                    if (o.kind != ReportObject::Text || o.format.kind != ReportDisplayFormat::Number
                        || o.format.pattern.trimmed().isEmpty())
                        continue;
                    const QList<TextSegment> segments = parseReportText(o.text);
                    // A pattern is taken only from a text object that is exactly one field of this
                    // same source and field, not from mixed text; when several objects match, the
                    // last one in band order wins.
                    if (segments.size() == 1 && segments.first().kind == TextSegment::Field
                        && m_registry->source(segments.first().source) == source
                        && source->fieldIndex(segments.first().field) == f)
                        column.displayFormat = o.format.pattern;
                }
            }
        } else {
            column.isText = true;
        }
        columns << column;
    }

    // The writer pulls rows through this callback one at a time, and next counts how many have
    // been handed over so far.
    int next = 0;
    const XlsxExportResult result = toreval::exportXlsx(
        fileName, sanitizeSheetName(m_report.title.isEmpty() ? QFileInfo(fileName).completeBaseName() : m_report.title),
        columns,
        [&](QVariantList &row) {
            // Returning false tells the writer the rows have run out.
            if (next >= rows)
                return false;
            row.clear();
            for (int f = 0; f < fields; ++f)
                row << source->value(next, f);
            ++next;
            return true;
        });
    // The error is written only when the workbook itself failed.
    if (!result.ok && error)
        *error = result.error;
    // The read error is known only after the writer has read every row, so a workbook already
    // saved from rows that came out empty is deleted again.
    if (result.ok && failOnReadError(error)) {
        QFile::remove(fileName); // rows left empty: no workbook
        return false;
    }
    return result.ok;
}

} // namespace toreval
