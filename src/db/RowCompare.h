#pragma once
// Comparing a row as it was loaded with the row as it is stored now, so that a modification is
// written only when nobody changed the row in between.
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace toreval {

class Database;

// The text a stored value compares by: dates as yyyy-MM-dd, numbers with 15 significant digits,
// NULL as the empty text (engines return the same value in different types).
QString storedText(const QVariant &value);

// True when every column of loaded holds in now the value it was loaded with.
bool rowUnchanged(const QSqlRecord &loaded, const QSqlRecord &now);

// The columns of the row of table whose F_ID is id, as stored now, read inside a transaction
// begun with Transaction::CheckThenWrite: no other connection changes the row from here to the
// end of that transaction. An empty record when there is no such row.
QSqlRecord rowToWrite(Database &db, const QString &table, int id, const QString &columns = QStringLiteral("*"));

} // namespace toreval
