#pragma once
// Change, repair and loan records (t_BGrec, t_AssetXL, t_AssetJY): the statements of their list
// windows and every write of their edit, approval and return windows. Every value is bound;
// every write runs in one transaction and throws DbError on failure, leaving the data as it was.
#include "core/DeptScope.h"
#include "db/AssetStore.h"
#include "db/RecordStore.h"

#include <QDate>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

namespace toreval {

// What a record list shows of one kind of record.
struct LifeRecordDef
{
    RecordKind kind;
    QString table;          // t_BGrec
    QString dateColumn;     // the column of the date range and the order
    QString approverColumn; // F_PZemp, F_empName for loans
    // The query types (ComboBox1): caption and the columns whose "contains" any match.
    QStringList queryCaptions;
    QList<QStringList> queryColumns;
    // The side list types (cbbListType): caption, side-list title, the filtered columns (any
    // equal), and where the names come from: a code list type ("usestate") or, when empty, the
    // records' own column.
    QStringList listCaptions;
    QStringList listTitles;
    QList<QStringList> listColumns;
    QStringList listCodeTypes;

    static const LifeRecordDef &of(RecordKind kind); // Changes, Repairs or Loans
};

struct LifeRecordFilter
{
    RecordKind kind = RecordKind::Changes;
    DeptScope scope;
    std::optional<QDate> from; // on the date column, inclusive
    std::optional<QDate> to;
    int queryType = -1; // index into queryCaptions; -1 for none
    QString queryText;  // trimmed, matched literally
    int listType = 0;   // index into listCaptions
    QString sideName;   // empty: 全部, no side filter
    bool includeReturned = false; // loans only
};

// A record's values by column, in the order they are written.
using RecordFields = QList<std::pair<QString, QVariant>>;

// The values a change puts into its asset: empty texts and values not above 0 are left out.
struct AssetChange
{
    QString useState;
    QString user;
    QString useDept;
    QString address;
    double originValue = 0;
    double amount = 0;
    bool isEmpty() const;
};

class LifeRecordStore
{
public:
    explicit LifeRecordStore(Database &db) : m_db(db) {}

    // The records the filter selects, by date then as entered.
    static RowSource listStatement(const LifeRecordFilter &filter);
    // The names of the list window's side list of that type (departments, code list entries,
    // ...), in their order. Throws DbError.
    QStringList sideList(RecordKind kind, int listType, const DeptScope &scope);
    // The update of an asset by a change ("update t_Assets set ... where F_ID = ?"); empty sql
    // when the change sets nothing.
    static BoundStatement applyStatement(const AssetChange &change, int assetId);

    // The record's row (empty when gone).
    QSqlRecord load(RecordKind kind, int id);
    // The asset with the code among the assets in use within the scope (empty when none).
    QSqlRecord assetByCode(const QString &code, const DeptScope &scope);
    // The asset by F_ID or F_mainID (empty when none).
    QSqlRecord assetById(int id);

    enum class Outcome {
        Saved,
        NoAsset,    // the record names no existing asset; nothing written
        OutOfScope, // the asset, or the department a change moves it to, lies outside the scope
        Vanished,   // the record to modify no longer exists
        Changed,    // another operator changed the record since it was loaded
    };
    struct SaveResult
    {
        Outcome outcome = Outcome::Saved;
        int id = 0;
    };
    // Inserts (id 0) or modifies the record. For a modification, loaded is the row as it was
    // read; when the stored row differs in any of its columns, nothing is written. A change
    // applied to the asset (apply set) is written in the same transaction.
    SaveResult save(RecordKind kind, int id, const RecordFields &fields, const QSqlRecord &loaded,
                    const DeptScope &scope, const std::optional<AssetChange> &apply = std::nullopt);

    // Writes the approver (empty: withdraws); false when the record is gone.
    bool setApprover(RecordKind kind, int id, const QString &approver);
    enum class RemoveOutcome {
        Removed,
        Vanished, // the record no longer exists
        Approved, // the record is approved and stays
    };
    // Deletes the record unless it is approved, deciding on the record as stored.
    RemoveOutcome remove(RecordKind kind, int id);

private:
    bool assetInScope(int mainId, const DeptScope &scope);
    static BoundStatement sideListStatement(RecordKind kind, int listType, const DeptScope &scope);

    Database &m_db;
};

// True when the loan is overdue on the day: lent out, with a planned return date before the day.
bool loanOverdue(const QSqlRecord &loan, const QDate &day);

} // namespace toreval
