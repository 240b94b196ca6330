#pragma once
// The operators (OperList) and their rights (OperLimit, named after the
// rights of Limits).
#include "Database.h"
#include "RowSource.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace toreval {

class OperatorStore
{
public:
    struct Operator
    {
        int id = 0;
        QString name;
        bool disabled = false; // F_Flag
        QString mem;
        QString dept;
        int deptScope = 0;     // F_deptFlag: 0 all, 1 own department, 2 the listed departments
        QString permittedDepts; // F_deptQX
        bool operator==(const Operator &) const = default;
    };
    // An operator with its rights as an editor read them.
    struct Loaded
    {
        Operator op;
        QStringList rights;
    };
    struct Credentials
    {
        int id = 0;
        QString passwordHash;
    };

    explicit OperatorStore(Database &db) : m_db(db) {}

    // Every function throws DbError when the database fails.
    std::optional<Operator> load(int id);
    std::optional<Operator> loadByName(const QString &name);
    // The F_ID of the first operator of that name (letter case ignored).
    std::optional<int> idByName(const QString &name);
    // The stored password of an operator; enabledOnly leaves out disabled ones.
    std::optional<Credentials> credentials(const QString &name, bool enabledOnly);
    // The names of the operators that may log in, in F_ID order.
    QStringList enabledNames();
    // The operator list (without the passwords), in F_ID order.
    static RowSource listStatement(bool withDisabled);

    // The rights an operator holds, and the rights that can be granted.
    QStringList rightsOf(const QString &name);
    QStringList grantableRights();
    bool hasRight(const QString &name, const QString &code);

    // Stores an operator with its rights in one transaction: op.id 0 adds
    // one, otherwise the row is updated (oldName: its name as read, whose
    // rights go when it is renamed). A password hash of std::nullopt keeps
    // the stored one. Returns the operator's F_ID. When loaded is given (a
    // modification), the row and its rights must still be as they were read:
    // otherwise nothing is written and 0 is returned (another workstation
    // changed or removed the operator meanwhile).
    int save(const Operator &op, const std::optional<QString> &passwordHash, const QString &oldName,
             const QStringList &rights, const std::optional<Loaded> &loaded = std::nullopt);
    // Removes an operator and its rights in one transaction.
    void remove(int id, const QString &name);
    void setPassword(int id, const QString &passwordHash);

private:
    Operator read(QSqlQuery &q);
    Database &m_db;
};

} // namespace toreval
