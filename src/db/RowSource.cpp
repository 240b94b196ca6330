/*
 * Builds a list's order by chained calls and derives from it the order a reader pages by.
 */
#include "RowSource.h"

#include <algorithm>

namespace toreval {

RowSource &RowSource::orderBy(const QString &field, bool descending)
{
    order << SortKey{field, descending};
    return *this;
}

RowSource &RowSource::keyedBy(const QStringList &fields)
{
    key = fields;
    return *this;
}

// Example: own order F_code with key F_ID gives F_code, F_ID ascending; a sort of f_id descending
// with the same key stays as it is, since names match in any case. With no key and an empty order
// nothing is added.
QList<SortKey> RowSource::pagingOrder(const QList<SortKey> &sort, const QStringList &fields) const
{
    QList<SortKey> keys = sort.isEmpty() ? order : sort;
    const auto named = [&keys](const QString &field) {
        return std::any_of(keys.cbegin(), keys.cend(), [&field](const SortKey &k) {
            return k.field.compare(field, Qt::CaseInsensitive) == 0;
        });
    };
    if (!key.isEmpty()) {
        for (const QString &f : key) {
            if (!named(f))
                keys << SortKey{f, false};
        }
    } else if (!keys.isEmpty()) {
        for (const QString &f : fields) {
            if (!named(f))
                keys << SortKey{f, false};
        }
    }
    return keys;
}

// Only the order changes; sql, values and key are copied.
RowSource RowSource::withOrder(const QList<SortKey> &newOrder) const
{
    RowSource s = *this;
    s.order = newOrder;
    return s;
}

} // namespace toreval
