#include "RowCompare.h"

#include <QDate>
#include <QDateTime>

namespace toreval {

QString storedText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

bool rowUnchanged(const QSqlRecord &loaded, const QSqlRecord &now)
{
    for (int i = 0; i < loaded.count(); ++i) {
        const int at = now.indexOf(loaded.fieldName(i));
        if (at >= 0 && storedText(now.value(at)) != storedText(loaded.value(i)))
            return false;
    }
    return true;
}

} // namespace toreval
