/*
 * Turns stored values into comparable text so a row read again can be matched against the row as
 * loaded, and reads that row again with the dialect's row lock.
 */
#include "RowCompare.h"

#include "Database.h"

#include <QDate>
#include <QDateTime>

namespace toreval {

QString storedText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // A date-time compares by its date alone; the time is dropped.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

bool rowUnchanged(const QSqlRecord &loaded, const QSqlRecord &now)
{
    for (int i = 0; i < loaded.count(); ++i) {
        // Columns loaded but missing from now are not compared; columns only in now are ignored.
        const int at = now.indexOf(loaded.fieldName(i));
        if (at >= 0 && storedText(now.value(at)) != storedText(loaded.value(i)))
            return false;
    }
    return true;
}

QSqlRecord rowToWrite(Database &db, const QString &table, int id, const QString &columns)
{
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 where F_ID = ?").arg(columns, table) + db.dialect().forUpdate(),
                          {id});
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace toreval
