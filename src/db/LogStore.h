#pragma once
// The operation log (LogRec).
#include "Database.h"
#include "RowSource.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace toreval {

// What the log viewer lists.
struct LogFilter
{
    QDate from;            // first day (inclusive)
    QDate to;              // last day (inclusive)
    QString operatorText;  // found anywhere in the operator's name; empty: all
    QString operationText; // the beginning of the operation's text; empty: all
};

class LogStore
{
public:
    explicit LogStore(Database &db) : m_db(db) {}

    // Every function throws DbError when the database fails.
    void write(const QString &operatorName, const QString &operation, const QDateTime &when);
    QStringList operationTexts(); // distinct, not empty
    QStringList operatorNames();  // distinct, not empty
    // The highest F_ID written so far (0 for an empty log).
    int lastId();
    // Removes the rows with these F_IDs in one transaction; returns how many
    // went.
    int remove(const QList<int> &ids);

    // The viewer's list, in date and time order; a typed '%' or '_' matches only itself.
    static RowSource listStatement(const LogFilter &filter);

private:
    Database &m_db;
};

} // namespace toreval
