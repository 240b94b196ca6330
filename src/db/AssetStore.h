#pragma once

#include "core/AssetFilter.h"
#include "db/RowSource.h"

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace toreval {

class Database;

// A statement with its bound values.
struct BoundStatement
{
    QString sql;
    QVariantList values;
};

// Columns and values of an asset card, in the order they are written.
using AssetFields = QList<std::pair<QString, QVariant>>;

// The assets of t_Assets: the list a filter selects, and every write of the register. Every
// write runs in one transaction; a failure throws DbError and leaves the data as it was.
class AssetStore
{
public:
    explicit AssetStore(Database &db) : m_db(db) {}

    // The list of a filter on t_Assets (or on a work table holding the same columns, such as
    // tempZJtj), in the filter's order, keyed by F_ID. Column names that are not plain names
    // are refused with DbError; every value is bound.
    static RowSource listStatement(const AssetFilter &filter, const QString &table = QStringLiteral("t_Assets"));
    // The same list, its search narrowed by the substring index of the search
    // fields where that helps (same rows, found without reading the table).
    static RowSource listStatement(Database &db, const AssetFilter &filter,
                                   const QString &table = QStringLiteral("t_Assets"));

    // The row of the asset, or an empty record when there is none.
    QSqlRecord load(int id);

    enum class SaveOutcome {
        Saved,
        DuplicateCode, // another asset holds the code (letter case ignored); nothing written
        Vanished,      // the asset to modify no longer exists; nothing written
        Changed,       // another operator changed the asset since it was loaded; nothing written
        OutOfScope,    // the asset, or the department it would get, lies outside the scope
    };
    struct SaveResult
    {
        SaveOutcome outcome = SaveOutcome::Saved;
        int id = 0; // the saved asset's F_ID
    };
    // Inserts (id 0) or modifies the asset. A new asset gets F_mainID = its own F_ID and
    // F_editDate = editDate; a modified one keeps mainId (its own id when mainId <= 0). The
    // duplicate-code check runs inside the same transaction as the write. For a modification,
    // loaded is the row as it was read: when the stored row differs in any of its columns,
    // nothing is written (Changed). The stored asset and the F_useDept written must lie inside
    // scope (OutOfScope otherwise).
    SaveResult save(int id, int mainId, const AssetFields &fields, const QDate &editDate,
                    const QSqlRecord &loaded = QSqlRecord(), const DeptScope &scope = DeptScope());

    // True when an asset other than exceptId holds the code (letter case ignored).
    bool codeTaken(const QString &code, int exceptId);

    enum class WriteOutcome {
        Done,
        Vanished,       // the asset no longer exists; nothing written
        OutOfScope,     // the asset lies outside the operator's department scope; nothing written
        RecordsChanged, // its records are no longer those the operator was told of; nothing deleted
    };
    // The records kept with an asset (the rows of the record tables linked to its F_mainID),
    // by kind: what goes with the asset when it is deleted.
    struct Records
    {
        int accessories = 0, pictures = 0, documents = 0, changes = 0, repairs = 0, loans = 0;
        int total() const { return accessories + pictures + documents + changes + repairs + loans; }
        bool operator==(const Records &) const = default;
    };
    // The records that remove() deletes with the asset: none when the asset is gone, has no
    // F_mainID, or shares its F_mainID with another asset (which keeps showing them).
    Records recordsOf(int id);
    // Marks the asset scrapped, when it lies inside scope.
    WriteOutcome scrap(int id, const QDate &date, const QString &type, const QString &reason,
                       const DeptScope &scope = DeptScope());
    // Deletes the asset and, in the same transaction, its records (recordsOf), when it lies
    // inside scope. With `expected` (the records the operator was told of), nothing is deleted
    // when the records found differ (RecordsChanged).
    WriteOutcome remove(int id, const DeptScope &scope = DeptScope(),
                        const std::optional<Records> &expected = std::nullopt);
    // Sets the category path of every asset of ids, all or nothing. Returns the number of rows
    // changed, or std::nullopt (nothing changed) when one of the assets lies outside scope.
    std::optional<int> changeCategory(const QList<int> &ids, const QString &categoryPath,
                                      const DeptScope &scope = DeptScope());
    // The number of rows without code and name inside scope ("清空导入空行" removes them).
    int countEmptyImportedRows(const DeptScope &scope = DeptScope());
    // The change, repair, loan, accessory, document and picture records that go with them.
    int countRecordsOfEmptyImportedRows(const DeptScope &scope = DeptScope());
    // Removes the rows without code and name inside scope and links rows inside scope without
    // F_mainID to themselves, all or nothing. Returns the number of rows removed.
    int clearEmptyImportedRows(const DeptScope &scope = DeptScope());

    // Names of the code list of a kind ('usedept', 'deltype', ...): distinct, non-empty,
    // sorted; restricted to onlyNames when that is given (an empty restriction gives none).
    QStringList codeNames(const QString &kind, const std::optional<QStringList> &onlyNames = std::nullopt);
    // Depreciation methods used by assets in service.
    QStringList methodsInUse();

private:
    // Whether the asset exists and lies inside scope, read in the caller's transaction.
    WriteOutcome check(int id, const DeptScope &scope);
    static QString recordsOfEmptyRows(const DeptScope &scope);
    Database &m_db;
};

} // namespace toreval
