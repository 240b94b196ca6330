#pragma once
// The category trees (t_treecode): one tree per kind, a node's code made of
// three digits per level, its path (F_likecode) the names from the top.
#include "Database.h"

#include <QHash>
#include <QList>
#include <QString>

namespace toreval {

class CategoryTreeStore
{
public:
    struct Node
    {
        QString code;
        QString name;
        QString path; // F_likecode
    };

    explicit CategoryTreeStore(Database &db) : m_db(db) {}

    // Every node of a kind in code order. Throws DbError.
    QList<Node> nodes(const QString &kind);
    // Throws DbError.
    void insert(const QString &kind, const Node &node);
    // Renames a node and gives it and every sub-category its new path, in
    // one transaction. Returns the new path of every node changed, by code.
    // Throws DbError; nothing is then changed.
    QHash<QString, QString> rename(const QString &kind, const QString &code, const QString &name,
                                   const QString &newPath);
    // Removes a node with all its sub-categories. Throws DbError.
    void removeWithDescendants(const QString &kind, const QString &code);
    // The highest code that begins with prefix and is at most maxLength
    // long; empty when there is none. Throws DbError.
    QString highestCode(const QString &kind, const QString &prefix, int maxLength);

private:
    Database &m_db;
};

} // namespace toreval
