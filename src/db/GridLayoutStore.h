#pragma once
// Column layouts of the grids (cfg_Grid), one set of rows per layout key.
#include "Database.h"

#include <QList>
#include <QString>

namespace toreval {

class GridLayoutStore
{
public:
    struct Column
    {
        QString fieldName;
        QString caption;
        int width = 80;
        bool visible = true;
        bool readOnly = true;
        int alignment = -1;  // 0 left, 1 centre, 2 right; -1 by the field's type
        QString displayFormat;
        QString footerValue;
        int footerType = 0;  // 0 none, 1 fixed text, 2 sum
    };

    explicit GridLayoutStore(Database &db) : m_db(db) {}

    // The stored columns of a layout key in their order; empty when the key
    // has no rows. Throws DbError.
    QList<Column> load(const QString &key);
    // Stores the columns in their order, in one transaction: only rows that
    // exist are updated. Throws DbError; nothing is then changed.
    void save(const QString &key, const QList<Column> &columns);

private:
    Database &m_db;
};

} // namespace toreval
