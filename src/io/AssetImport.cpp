#include "AssetImport.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace toreval {

namespace {

bool isBlank(const QVariant &cell)
{
    return !cell.isValid() || cell.isNull() ||
           (cell.typeId() == QMetaType::QString && cell.toString().trimmed().isEmpty());
}

QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// A number written as text: blanks and thousands separators are allowed.
bool numberFromText(QString text, double *value)
{
    text = text.trimmed();
    text.remove(QLatin1Char(','));
    text.remove(QChar(0xFF0C)); // full-width comma
    text.remove(QLatin1Char(' '));
    if (text.isEmpty())
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

QDate dateFromText(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

QString AssetImport::errorText(const QString &heading)
{
    return QStringLiteral("字段“") + heading + QStringLiteral("”出错，导入失败！");
}

QStringList AssetImport::missingHeadings(const SheetTable &sheet, const QList<ImportMapping> &mapping)
{
    QStringList missing;
    for (const ImportMapping &m : mapping)
        if (!m.heading.isEmpty() && sheet.columnOf(m.heading) < 0)
            missing << m.heading;
    return missing;
}

QList<ImportMapping> AssetImport::withoutMissing(const SheetTable &sheet, QList<ImportMapping> mapping)
{
    for (ImportMapping &m : mapping)
        if (!m.heading.isEmpty() && sheet.columnOf(m.heading) < 0)
            m.heading.clear();
    return mapping;
}

QVariant AssetImport::convert(const QVariant &cell, const ImportMapping &column, bool *ok)
{
    *ok = true;
    if (isBlank(cell))
        return QVariant();
    const int type = cell.typeId();
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo: {
        QString text;
        if (type == QMetaType::Double)
            text = numberText(cell.toDouble());
        else if (type == QMetaType::QDate)
            text = cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (type == QMetaType::Bool)
            text = cell.toBool() ? QStringLiteral("是") : QStringLiteral("否");
        else
            text = cell.toString().trimmed();
        if (column.type == ColumnType::Text && column.size > 0 && text.size() > column.size) {
            *ok = false;
            return QVariant();
        }
        return text;
    }
    case ColumnType::Double:
    case ColumnType::Long: {
        double value = 0;
        if (type == QMetaType::Double)
            value = cell.toDouble();
        else if (type == QMetaType::Bool)
            value = cell.toBool() ? 1 : 0;
        else if (type != QMetaType::QString || !numberFromText(cell.toString(), &value))
            *ok = false;
        if (!*ok)
            return QVariant();
        if (column.type == ColumnType::Double)
            return value;
        if (value != std::floor(value) || std::fabs(value) > 2147483647.0) {
            *ok = false;
            return QVariant();
        }
        return int(value);
    }
    case ColumnType::Date: {
        QDate d;
        if (type == QMetaType::QDate)
            d = cell.toDate();
        else if (type == QMetaType::Double) {
            const double serial = cell.toDouble();
            if (serial >= 1 && serial < 2958466)
                d = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
        } else if (type == QMetaType::QString)
            d = dateFromText(cell.toString());
        if (!d.isValid()) {
            *ok = false;
            return QVariant();
        }
        return d;
    }
    case ColumnType::YesNo: {
        if (type == QMetaType::Bool)
            return cell.toBool() ? 1 : 0;
        if (type == QMetaType::Double && (cell.toDouble() == 0 || cell.toDouble() == 1))
            return int(cell.toDouble());
        const QString t = cell.toString().trimmed().toLower();
        if (t == QLatin1String("1") || t == QLatin1String("true") || t == QStringLiteral("是") || t == QLatin1String("y") ||
            t == QLatin1String("yes"))
            return 1;
        if (t == QLatin1String("0") || t == QLatin1String("false") || t == QStringLiteral("否") || t == QLatin1String("n") ||
            t == QLatin1String("no"))
            return 0;
        *ok = false;
        return QVariant();
    }
    case ColumnType::AutoId:
    case ColumnType::Binary:
        break;
    }
    *ok = false;
    return QVariant();
}

ImportPreview AssetImport::preview(const SheetTable &sheet, const QList<ImportMapping> &mapping,
                                   const std::function<bool(int, int)> &progress)
{
    ImportPreview result;
    struct Used
    {
        int entry;
        int column;
    };
    QList<Used> used;
    for (int i = 0; i < mapping.size(); ++i) {
        const ImportMapping &m = mapping.at(i);
        if (!m.heading.isEmpty())
            used.append({i, sheet.columnOf(m.heading)});
    }
    if (used.isEmpty() || sheet.rows.isEmpty())
        return result;
    const int total = int(sheet.rows.size());
    result.rows.reserve(total);
    for (int r = 0; r < total; ++r) {
        const QVector<QVariant> &cells = sheet.rows.at(r);
        QVector<QVariant> row(mapping.size());
        for (const Used &u : used) {
            const ImportMapping &m = mapping.at(u.entry);
            bool ok = u.column >= 0;
            const QVariant cell = ok && u.column < cells.size() ? cells.at(u.column) : QVariant();
            if (ok)
                row[u.entry] = convert(cell, m, &ok);
            if (!ok) {
                result.failedRow = r + 2;
                result.failedHeading = m.heading;
                result.failedValue = cell.typeId() == QMetaType::QDate ? cell.toDate().toString(Qt::ISODate)
                                                                        : cell.toString();
                return result;
            }
        }
        result.rows.append(std::move(row));
        if (progress && (r % 500 == 499 || r == total - 1) && !progress(r + 1, total)) {
            result.cancelled = true;
            return result;
        }
    }
    return result;
}

} // namespace toreval
