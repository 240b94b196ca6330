#pragma once
#include <QString>
#include <stdexcept>

namespace toreval {

// A failed database operation: the engine's text and the statement that failed.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &text, const QString &statement = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_statement(statement)
    {
    }
    QString text() const { return m_text; }
    QString statement() const { return m_statement; }

private:
    QString m_text;
    QString m_statement;
};

} // namespace toreval
