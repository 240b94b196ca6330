#pragma once
// Deletes one row of a table of the register by its F_ID (a record, a code, a history row).
// The table's name becomes part of the statement, so only a table the schema defines can be
// named; the id is bound.
#include "Database.h"

#include <QString>

namespace toreval {

class RecordDeleteStore
{
public:
    explicit RecordDeleteStore(Database &db) : m_db(db) {}

    // Deletes the row; throws DbError for a table the schema does not define, a closed
    // connection or a failing statement.
    void remove(const QString &table, int id);

private:
    Database &m_db;
};

} // namespace toreval
