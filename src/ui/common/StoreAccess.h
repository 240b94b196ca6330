#pragma once
// What a window needs to ask a store: the open connection, and drop-down
// lists filled from a store.
#include "TdmData.h"
#include "DbErrorMessage.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStringList>

namespace toreval {

// The data module's open connection, or null.
inline Database *openDatabase()
{
    Database *db = TdmData::instance() ? TdmData::instance()->database() : nullptr;
    return db && db->isOpen() ? db : nullptr;
}

// Runs a call of a store on the open connection. A failure shows the message
// with the engine's reason and returns false.
template <typename Call>
bool callStore([[maybe_unused]] const char *caller, const QString &message, Call call)
{
    try {
        Database *db = openDatabase();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        call(*db);
        return true;
    } catch (const DbError &e) {
        showDbError(message, e);
        return false;
    }
}

// Fills a drop-down list with the names a store reads. A failure shows the
// data module's message with the engine's reason, and the list keeps its
// items; empty names are left out; filling sends no change signals.
template <typename Read>
void fillCombo(QComboBox *combo, [[maybe_unused]] const char *caller, Read read)
{
    QStringList items;
    try {
        Database *db = openDatabase();
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        for (const QString &text : read(*db))
            if (!text.trimmed().isEmpty())
                items << text;
    } catch (const DbError &e) {
        showDbError(TdmData::tr("操作失败，请检查数据连接... "), e);
        return;
    }
    if (!combo)
        return;
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
}

} // namespace toreval
