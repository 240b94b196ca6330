#pragma once
// A list the program shows, prints or exports, as a store hands it out: the rows of one select
// of the store's own with its bound values, the order the list comes in, and the fields that
// tell its rows apart. Whoever reads it (a grid, a report, an export) names fields and orders
// by typed keys; the select itself is read only by the readers of the database layer, which
// append the order and page through it. Every order ends in the key, so that pages read apart
// neither repeat nor skip a row.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace toreval {

// A field of the rows and its direction. Ascending keys put nulls first, descending ones last.
struct SortKey
{
    QString field; // a field of the rows (any letter case)
    bool descending = false;
    bool operator==(const SortKey &o) const
    {
        return field.compare(o.field, Qt::CaseInsensitive) == 0 && descending == o.descending;
    }
};

struct RowSource
{
    RowSource() = default;
    // The select has no ORDER BY of its own: the order is given by orderBy().
    explicit RowSource(QString select, QVariantList bound = {}) : sql(std::move(select)), values(std::move(bound)) {}

    // Appends a key to the list's own order.
    RowSource &orderBy(const QString &field, bool descending = false);
    // The fields whose values tell every row apart ("F_ID"); they end every order.
    RowSource &keyedBy(const QStringList &fields);

    bool isNull() const { return sql.isEmpty(); }

    // The order that reads the rows in `sort` (or, when empty, in the list's own order) and
    // ends in the key: the key's fields not named already are appended ascending. Without a
    // key, `fields` (every field of the rows) ends a non-empty order instead, so that rows
    // alike in the sort still come in one order.
    QList<SortKey> pagingOrder(const QList<SortKey> &sort = {}, const QStringList &fields = {}) const;
    // The same rows in another order of their own (the key stays).
    RowSource withOrder(const QList<SortKey> &newOrder) const;

    QString sql;          // read by the readers of the database layer only
    QVariantList values;  // bound to the select's '?' in turn
    QList<SortKey> order; // the list's own order
    QStringList key;      // fields that tell the rows apart
};

} // namespace toreval
