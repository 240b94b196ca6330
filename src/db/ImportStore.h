#pragma once
// The spreadsheet import's side of the database: the column mapping kept in
// cfg_import, the one-batch write of the previewed rows and the clean-up
// statements that follow it.
#include "Database.h"
#include "Schema.h"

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

class ImportStore
{
public:
    // "select * from cfg_import where (F_tablename = table) and (F_iFlag = 1)"
    // in the stored order, each with its column's type. Throws DbError; a row
    // naming a column the table does not have is an error too.
    static QList<ImportMapping> mapping(Database &db, const QString &table = QStringLiteral("t_Assets"));

    // Writes the rows (one value per mapping entry, typed) into t_Assets in
    // one transaction, imported assets in the register (F_delFlag false unless
    // mapped), followed by the clean-up statements. Returns the number of
    // assets the import added (rows written less the rows the clean-up
    // removed). progress(rowsWritten) may return false to cancel: nothing is
    // written then and 0 is returned with *cancelled set. Throws DbError,
    // nothing being written; rows repeating a code or giving one the register
    // already holds are refused first with duplicateCodeReason's text (kind
    // UniqueViolation).
    static qint64 write(Database &db, const QList<ImportMapping> &mapping, const QList<QVector<QVariant>> &rows,
                        const std::function<bool(qint64)> &progress = {}, bool *cancelled = nullptr);

    // Why the rows cannot be written because of their asset codes: a code given twice in the
    // rows or already held by an asset of the register ("第 3 行的资产编号“A-1”与第 1 行重复，
    // 导入失败！"; rows counted from 1 in the given order). Empty when the codes are fine.
    // Throws DbError.
    static QString duplicateCodeReason(Database &db, const QList<ImportMapping> &mapping,
                                       const QList<QVector<QVariant>> &rows);

    // The three statements run after an import.
    static QStringList cleanupStatements();

    // One entry of the operation log written by a program without a logged-in
    // operator window (the command-line tool).
    static void writeLog(Database &db, const QString &operatorName, const QString &text);
};

} // namespace toreval
