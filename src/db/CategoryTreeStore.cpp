/*
 * Reads and changes the category trees in t_treecode, and every statement is limited to one tree
 * by matching F_flag against the kind. A node's descendants are found by code prefix with LIKE.
 * The code is passed through Dialect::escapeLike and joined to Dialect::likeEscapeClause, so
 * characters in it are matched as they stand. rename reads the descendants in code order, so each
 * parent comes before its children, and builds a code-to-path map as it goes, all inside one
 * Transaction. Failures come from Database::exec and scalar as DbError.
 */
#include "CategoryTreeStore.h"

#include "core/CategoryCode.h"

namespace toreval {

QList<CategoryTreeStore::Node> CategoryTreeStore::nodes(const QString &kind)
{
    QList<Node> out;
    // Ordering by F_code puts a parent before its children, because a child's code extends its
    // parent's code by one group.
    QSqlQuery q = m_db.exec(
        QStringLiteral("select F_code,F_name,F_likecode from t_treecode where F_flag = ? order by F_code"), {kind});
    while (q.next())
        out << Node{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

void CategoryTreeStore::insert(const QString &kind, const Node &node)
{
    m_db.exec(QStringLiteral("insert into t_treecode(F_code,F_name,F_likecode,F_flag) values(?,?,?,?)"),
              {node.code, node.name, node.path, kind});
}

QHash<QString, QString> CategoryTreeStore::rename(const QString &kind, const QString &code, const QString &name,
                                                  const QString &newPath)
{
    QHash<QString, QString> paths; // code -> new path
    // The renamed node is put in the map first, so its direct children find their parent's new
    // path in it.
    paths.insert(code, newPath);
    Transaction tx(m_db);
    m_db.exec(QStringLiteral("update t_treecode set F_name = ?, F_likecode = ? where (F_code = ? and F_flag = ?)"),
              {name, newPath, code, kind});
    struct Row
    {
        QVariant id;
        QString code, name;
    };
    QList<Row> rows;
    // The LIKE prefix matches the node and all its descendants; the length test leaves out the
    // node itself. For code "001" it matches "001002" and "001002003" but not "001".
    QSqlQuery q = m_db.exec(QStringLiteral("select F_ID, F_code, F_name from t_treecode where F_code like ?") +
                                Dialect::likeEscapeClause() + QStringLiteral("and F_flag = ? and ") +
                                m_db.dialect().lengthFunction() + QStringLiteral("(F_code) > ? order by F_code"),
                            {Dialect::escapeLike(code) + QLatin1Char('%'), kind, int(code.size())});
    while (q.next())
        rows << Row{q.value(0), q.value(1).toString(), q.value(2).toString()};
    // Every matching row is read before any update runs, so no update is executed while the select
    // is still open.
    for (const Row &row : std::as_const(rows)) {
        // The parent's new path (the nearest stored ancestor when a level
        // between is missing).
        QString parent = row.code.left(row.code.size() - kCategoryGroupLength);
        // Example with three-digit groups: renaming "001", row "001002003" first tries "001002";
        // if that code is not in the map, the loop chops back to "001", which is. The loop stops
        // at the renamed code's length, so paths.value falls back to newPath.
        while (!paths.contains(parent) && parent.size() > code.size())
            parent.chop(kCategoryGroupLength);
        // The new path is built from the parent's new path and the row's own unchanged name, then
        // stored so deeper rows can use it.
        const QString path = childCategoryPath(paths.value(parent, newPath), row.name);
        paths.insert(row.code, path);
        m_db.exec(QStringLiteral("update t_treecode set F_likecode = ? where F_ID = ?"), {path, row.id});
    }
    tx.commit();
    return paths;
}

void CategoryTreeStore::removeWithDescendants(const QString &kind, const QString &code)
{
    // One statement removes the node and every code that begins with it, within the same kind
    // only.
    m_db.exec(QStringLiteral("delete from t_treecode where F_code like ?") + Dialect::likeEscapeClause() +
                  QStringLiteral("and F_flag = ? "),
              {Dialect::escapeLike(code) + QLatin1Char('%'), kind});
}

QString CategoryTreeStore::highestCode(const QString &kind, const QString &prefix, int maxLength)
{
    // Max is taken on text, so codes of equal length compare like numbers. The prefix itself also
    // matches when it is no longer than maxLength. Example: prefix "001", maxLength 6 with "001",
    // "001004" and "001011" stored gives "001011".
    const QVariant v = m_db.scalar(QStringLiteral("select Max(F_code) from t_treecode where F_code like ?") +
                                       Dialect::likeEscapeClause() + QStringLiteral("and F_flag = ? and ") +
                                       m_db.dialect().lengthFunction() + QStringLiteral("(F_code) <= ? "),
                                   {Dialect::escapeLike(prefix) + QLatin1Char('%'), kind, maxLength});
    // No matching row makes Max return NULL, which becomes an empty string.
    return v.isNull() ? QString() : v.toString();
}

} // namespace toreval
