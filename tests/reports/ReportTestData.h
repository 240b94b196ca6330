/*
 * Builds report templates piece by piece and reads back what the engine placed. textObject and
 * band fill fresh value objects field by field, and numberFormat pairs the Number kind with a
 * pattern. textsNamed filters the texts the engine placed on one page by object name. readAll
 * returns a file's bytes.
 */
#pragma once
// Small builders of templates and rows shared by the report tests.

#include "reports/DataSource.h"
#include "reports/ReportEngine.h"
#include "reports/ReportModel.h"

#include <QFile>
#include <QString>

#include <memory>

namespace toreval::test {

inline ReportObject textObject(const QString &name, const QRectF &mm, const QString &text,
                               ReportDisplayFormat format = {})
{
    ReportObject o;
    o.kind = ReportObject::Text;
    o.name = name;
    o.geometry = mm;
    o.text = text;
    o.format = format;
    return o;
}

inline ReportBand band(ReportBand::Kind kind, const QString &name, double height,
                       const QList<ReportObject> &objects = {})
{
    ReportBand b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.objects = objects;
    return b;
}

inline ReportDisplayFormat numberFormat(const QString &pattern)
{
    return ReportDisplayFormat{ReportDisplayFormat::Number, pattern};
}

// Texts of one page whose object has this name, in placing order.
inline QStringList textsNamed(ReportEngine &engine, int page, const QString &objectName)
{
    QStringList out;
    for (const ReportPageText &t : engine.pageTexts(page)) {
        if (t.objectName == objectName)
            out << t.text;
    }
    return out;
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array rather than an error, so a caller cannot
    // tell it apart from an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace toreval::test
