#pragma once
// The spreadsheet import's side of the database: the column mapping kept in
// cfg_import, the marks of the rows to import (new, code already in the
// register, code repeated in the file, invalid, empty), the one-transaction
// write of the accepted rows and the clean-up statements that follow it.
#include "Database.h"
#include "Schema.h"

#include "core/CellError.h"
#include "core/DeptScope.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace toreval {

// One row of the mapping: the target column, its caption and the heading of
// the sheet column that fills it (empty: not filled).
struct ImportMapping
{
    QString field;   // S_Field
    QString caption; // F_FieldName
    QString heading; // F_Field
    ColumnType type = ColumnType::Text;
    int size = 0;    // the text limit of a Text column
};

// A row to import: one value per mapping entry, typed for its column. A value
// that could not be converted stays as a CellError (its text and why) and
// makes the row invalid.
struct ImportRow
{
    int sheetRow = 0; // the row's number in the sheet
    QVector<QVariant> values;
};

enum class ImportRowKind {
    New,      // 新增
    Existing, // 编码已存在: the register holds the code (letter case ignored)
    Repeated, // 文件内编码重复: an earlier row of the file holds the code
    Invalid,  // 无效: a value that cannot be used, or a department outside the scope
    Empty,    // neither code nor name: not imported (the clean-up would remove it)
};

struct ImportMark
{
    ImportRowKind kind = ImportRowKind::New;
    int column = -1;         // Invalid: the mapping entry of the first refused value
    QString reason;          // Invalid: why that value is refused
    int firstRow = 0;        // Repeated: the sheet row holding the code first
    int existingId = 0;      // Existing: F_ID of the asset holding the code
    int existingCount = 0;   // Existing: assets holding the code
    bool outOfScope = false; // Existing: the asset lies outside the operator's department scope
};

// An asset of the register holding a code.
struct ExistingAsset
{
    int id = 0;
    QString dept;
    int count = 0; // assets holding the code (letter case ignored)
};
using ExistingCodes = QHash<QString, ExistingAsset>; // by the code folded to one letter case

// What to do with the rows of each kind: write them, skip them, or stop the whole import.
struct ImportChoices
{
    enum class Existing { Stop, Skip, Update };
    Existing existing = Existing::Stop;
    bool skipRepeated = false;
    bool skipInvalid = false;
};

// A row that was not written, and why.
struct ImportSkip
{
    int index = 0;    // in the rows given
    int sheetRow = 0; // the row's number in the sheet
    QString reason;
};

struct ImportOutcome
{
    bool written = false;   // the accepted rows are in the register
    bool cancelled = false; // the progress callback cancelled; nothing written
    qint64 added = 0;       // assets inserted
    qint64 updated = 0;     // assets updated
    qint64 cleared = 0;     // rows the clean-up removed (assets of before without code and name)
    int counts[5] = {0, 0, 0, 0, 0}; // rows of each ImportRowKind, as marked inside the write
    QList<ImportSkip> skipped; // rows left out by the choices, with their reasons (none when stopped)
    QList<ImportSkip> refused; // rows that stopped the import (nothing written), with their reasons
    int count(ImportRowKind kind) const { return counts[int(kind)]; }
};

class ImportStore
{
public:
    // "select * from cfg_import where (F_tablename = table) and (F_iFlag = 1)"
    // in the stored order, each with its column's type. Throws DbError; a row
    // naming a column the table does not have is an error too.
    static QList<ImportMapping> mapping(Database &db, const QString &table = QStringLiteral("t_Assets"));

    // The mapping entry that fills a column (letter case ignored), or -1.
    static int entryOf(const QList<ImportMapping> &mapping, const QString &field);
    // The codes the rows give (non-empty texts of the F_code entry).
    static QStringList codesOf(const QList<ImportMapping> &mapping, const QList<ImportRow> &rows);
    // The assets of the register holding any of the codes. Throws DbError.
    static ExistingCodes existingCodes(Database &db, const QStringList &codes);
    // Marks every row, in this order of precedence: invalid (a refused value,
    // or a department outside scope, which a new asset without a mapped
    // department has too when scope restricts), empty (neither code nor name),
    // repeated (an earlier row holds the code, letter case ignored), existing
    // (the register holds the code), otherwise new.
    static QVector<ImportMark> classify(const QList<ImportMapping> &mapping, const QList<ImportRow> &rows,
                                        const ExistingCodes &existing, const DeptScope &scope = DeptScope());
    // "新增", "编码已存在", "文件内编码重复", "无效：原值，“一千二”不是数值", "空行".
    static QString markText(const QList<ImportMapping> &mapping, const ImportMark &mark);
    // Why a row of that mark is not written ("编码“A-1”已存在", ...).
    static QString skipReason(const QList<ImportMapping> &mapping, const ImportRow &row, const ImportMark &mark);

    // Marks the rows again inside one transaction and, unless a row of a kind
    // the choices stop at is found (then nothing is written and those rows are
    // named in refused), inserts the new rows (in the register: F_delFlag false
    // unless mapped), updates the existing assets when chosen (only the mapped
    // columns holding a value, never the code; an asset outside scope, or a
    // code several assets hold, is skipped with its reason), skips the rest and
    // runs the clean-up statements. progress(rowsDone) may return false to
    // cancel: nothing is written then. Throws DbError, nothing being written.
    static ImportOutcome write(Database &db, const QList<ImportMapping> &mapping, const QList<ImportRow> &rows,
                               const ImportChoices &choices, const DeptScope &scope = DeptScope(),
                               const std::function<bool(qint64)> &progress = {});
    // All or nothing: the rows (numbered from sheet row 2) are written as
    // above with the default choices; a row that would stop the import throws
    // DbError (kind UniqueViolation) naming it. Returns the assets added.
    static qint64 write(Database &db, const QList<ImportMapping> &mapping, const QList<QVector<QVariant>> &rows);

    // The three statements run after an import.
    static QStringList cleanupStatements();

    // One entry of the operation log written by a program without a logged-in
    // operator window (the command-line tool).
    static void writeLog(Database &db, const QString &operatorName, const QString &text);
};

} // namespace toreval
