/*
 * Gives direct access to the SQLite C library underneath a QtSql connection. sqliteHandle pulls
 * the sqlite3 pointer out of the Qt driver's handle variant, and SqliteStatement prepares, binds,
 * steps and resets a statement on that pointer. Every library error goes through fail, which
 * throws DbError carrying the connection's message and the statement text. Callers therefore never
 * check return codes. A statement is finalised by its destructor and must be used only on the
 * connection it was prepared on.
 */
#include "SqliteNative.h"

#include "Database.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

namespace toreval {

sqlite3 *sqliteHandle(Database &db)
{
    // The handle of another engine's driver has a type of its own.
    const QVariant v = db.handle().driver()->handle();
    // Any other type name, or an invalid variant, yields null instead of a wrong cast.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant stores the pointer itself, so its data is a sqlite3* to dereference.
    return *static_cast<sqlite3 *const *>(v.constData());
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    if (!db)
        throw DbError(QStringLiteral("数据库连接不可用"), sql);
    const QByteArray text = sql.toUtf8();
    // Only the first statement in sql is compiled, because the unparsed tail is discarded.
    // PERSISTENT tells SQLite the statement will be reused many times.
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt,
                                      nullptr);
    if (rc != SQLITE_OK) {
        // The handle must be released here: the constructor throws next, so the destructor will
        // never run.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(rc);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

void SqliteStatement::fail(int rc) const
{
    // The connection's message describes its latest failure. The generic text for rc is the
    // fallback when that message is empty.
    QString text = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (text.isEmpty())
        text = QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(text, m_sql);
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // Null and invalid variants both bind SQL NULL, before any type dispatch.
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, index, qint64(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local QByteArray is
            // destroyed when this case ends.
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate: {
            const QByteArray text = value.toDate().toString(Qt::ISODate).toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        case QMetaType::QDateTime: {
            // Milliseconds are kept in the ISO text, so stored times compare in the same order as
            // the values.
            const QByteArray text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        // Strings and every type not listed above are bound as their toString text in UTF-8.
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // fail never returns, so no value is needed after it.
    fail(rc);
}

void SqliteStatement::reset()
{
    // Rewinds the statement for another run and keeps the current bindings. Its result only
    // repeats an error that step has already thrown.
    sqlite3_reset(m_stmt);
}

} // namespace toreval
