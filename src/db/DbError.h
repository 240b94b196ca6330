#pragma once
#include <QString>
#include <stdexcept>

namespace toreval {

// A failed database operation: the engine's text and the statement that failed.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Other,
        UniqueViolation,  // a unique index refused the row
        RolledBack,       // a part of the transaction was rolled back; nothing was committed
        ConnectionLost,   // the connection to the server is broken
    };

    DbError(const QString &text, const QString &statement = QString(), Kind kind = Kind::Other)
        : std::runtime_error(text.toStdString()), m_text(text), m_statement(statement), m_kind(kind)
    {
    }
    QString text() const { return m_text; }
    QString statement() const { return m_statement; }
    Kind kind() const { return m_kind; }
    bool isUniqueViolation() const { return m_kind == Kind::UniqueViolation; }

private:
    QString m_text;
    QString m_statement;
    Kind m_kind;
};

} // namespace toreval
