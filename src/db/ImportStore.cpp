/*
 * Checks rows read from an import sheet and writes them into t_Assets. mapping ties the enabled
 * cfg_import entries of a table to that table's schema columns. existingCodes and classify mark
 * each row as new, already existing, repeated within the sheet, invalid or empty, and markText and
 * skipReason turn a mark into text. write marks the rows again inside its own transaction, then
 * refuses the whole import or skips rows according to the choices. It bulk-inserts new assets,
 * updates existing ones, runs the cleanup statements and commits. writeLog records an operation in
 * LogRec and only warns when that fails.
 */
#include "ImportStore.h"

#include "BulkWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QTime>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ImportStore", text);
}

// A cell holds a value unless it is invalid, null, or a CellError left by reading the sheet.
bool holdsValue(const QVariant &v)
{
    return v.isValid() && !v.isNull() && !CellError::holds(v);
}

QString textOf(const ImportRow &row, int entry)
{
    // An entry of -1 (a field the mapping lacks) or past the row's end gives empty text, so a row
    // with no code column reads as having an empty code.
    if (entry < 0 || entry >= row.values.size() || !holdsValue(row.values.at(entry)))
        return QString();
    return row.values.at(entry).toString();
}

// The caption of a mapping entry without the blanks that space it out on the card ("编    码").
QString captionOf(const QList<ImportMapping> &mapping, int entry)
{
    // The department check in classify can set a column of -1 when no department entry is mapped;
    // that case gets the fixed department caption.
    if (entry < 0 || entry >= mapping.size())
        return tr("使用部门");
    QString caption = mapping.at(entry).caption;
    caption.remove(QLatin1Char(' '));
    // A caption made only of blanks falls back to the field name.
    return caption.isEmpty() ? mapping.at(entry).field : caption;
}

// A value as its column stores it: yes/no as 0/1.
QVariant stored(const ImportMapping &m, const QVariant &v)
{
    // A yes/no column gets 0 for an empty cell rather than null; any other column gets null.
    if (m.type == ColumnType::YesNo)
        return holdsValue(v) ? QVariant(v.toBool() ? 1 : 0) : QVariant(0);
    return holdsValue(v) ? v : QVariant();
}

} // namespace

QList<ImportMapping> ImportStore::mapping(Database &db, const QString &table)
{
    // An unknown table throws before cfg_import is read.
    const TableDef *def = Schema::table(table);
    if (!def)
        throw DbError(QStringLiteral("没有数据表 %1").arg(table));
    QList<ImportMapping> out;
    QSqlQuery q = db.exec(QStringLiteral("select S_Field, F_FieldName, F_Field from cfg_import "
                                         "where (F_tablename = ?) and (F_iFlag = 1) order by F_ID"),
                          {table});
    while (q.next()) {
        ImportMapping m;
        m.field = q.value(0).toString().trimmed();
        m.caption = q.value(1).toString();
        m.heading = q.value(2).toString().trimmed();
        const ColumnDef *column = nullptr;
        for (const ColumnDef &c : def->columns)
            if (c.name.compare(m.field, Qt::CaseInsensitive) == 0)
                column = &c;
        // One entry naming an unknown column, or an AutoId column, aborts the whole mapping.
        if (!column || column->type == ColumnType::AutoId)
            throw DbError(QStringLiteral("导入设置中的字段 %1 不是数据表 %2 的列").arg(m.field, table));
        // The field takes the schema's own spelling, which the later insert and update statements
        // use.
        m.field = column->name;
        m.type = column->type;
        m.size = column->size;
        out << m;
    }
    return out;
}

int ImportStore::entryOf(const QList<ImportMapping> &mapping, const QString &field)
{
    for (int c = 0; c < mapping.size(); ++c)
        if (mapping.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QStringList ImportStore::codesOf(const QList<ImportMapping> &mapping, const QList<ImportRow> &rows)
{
    const int codeEntry = entryOf(mapping, QStringLiteral("F_code"));
    QStringList codes;
    // Without a mapped code column, no codes are returned, so no row is ever marked as existing.
    if (codeEntry < 0)
        return codes;
    for (const ImportRow &row : rows) {
        const QString code = textOf(row, codeEntry);
        if (!code.isEmpty())
            codes << code;
    }
    return codes;
}

ExistingCodes ImportStore::existingCodes(Database &db, const QStringList &codes)
{
    ExistingCodes out;
    // The code column compares without regard to letter case; asked for in batches of bound values.
    QStringList distinct;
    QSet<QString> seen;
    // Codes are deduplicated by their case-folded form, keeping the first spelling; "A1" and "a1"
    // send a single value.
    for (const QString &code : codes)
        if (!seen.contains(code.toCaseFolded())) {
            seen.insert(code.toCaseFolded());
            distinct << code;
        }
    // For example, 1200 distinct codes are asked for in three queries of 500, 500 and 200 values.
    constexpr int kBatch = 500;
    for (qsizetype from = 0; from < distinct.size(); from += kBatch) {
        const QStringList part = distinct.mid(from, kBatch);
        QStringList marks;
        QVariantList values;
        for (const QString &code : part) {
            marks << QStringLiteral("?");
            values << code;
        }
        // Ordering by F_ID makes the lowest id the one whose id and department are kept.
        QSqlQuery q = db.exec(QStringLiteral("select F_ID, F_code, F_useDept from t_Assets where F_code in (%1) "
                                             "order by F_ID")
                                  .arg(marks.join(QLatin1Char(','))),
                              values);
        while (q.next()) {
            ExistingAsset &a = out[q.value(1).toString().toCaseFolded()];
            // count keeps rising for every further asset with the same folded code, so a count
            // above 1 marks an ambiguous code.
            if (a.count++ == 0) {
                a.id = q.value(0).toInt();
                a.dept = q.value(2).toString();
            }
        }
    }
    return out;
}

// The checks run in a fixed order: empty, then cell errors, then department scope, then repeats,
// then existing codes. A row found invalid or out of scope never enters firstRow, so a later row
// with the same code is not reported as a repeat of it.
QVector<ImportMark> ImportStore::classify(const QList<ImportMapping> &mapping, const QList<ImportRow> &rows,
                                          const ExistingCodes &existing, const DeptScope &scope)
{
    const int codeEntry = entryOf(mapping, QStringLiteral("F_code"));
    const int nameEntry = entryOf(mapping, QStringLiteral("F_name"));
    const int deptEntry = entryOf(mapping, QStringLiteral("F_useDept"));
    QVector<ImportMark> marks(rows.size());
    QHash<QString, int> firstRow; // folded code -> the sheet row holding it first
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ImportRow &row = rows.at(i);
        ImportMark &mark = marks[i];
        const QString code = textOf(row, codeEntry);
        // A row is empty only when both code and name are blank or unmapped.
        if (code.isEmpty() && textOf(row, nameEntry).isEmpty()) {
            mark.kind = ImportRowKind::Empty;
            continue;
        }
        // The first error cell wins, and the loop stops there.
        for (int c = 0; c < row.values.size() && mark.kind != ImportRowKind::Invalid; ++c) {
            if (CellError::holds(row.values.at(c))) {
                mark.kind = ImportRowKind::Invalid;
                mark.column = c;
                mark.reason = row.values.at(c).value<CellError>().reason;
            }
        }
        if (mark.kind == ImportRowKind::Invalid)
            continue;
        const QString folded = code.toCaseFolded();
        const auto held = code.isEmpty() ? existing.constEnd() : existing.constFind(folded);
        // The department written must lie inside the scope; a new asset without one lies
        // inside only when the scope takes every department.
        const bool deptGiven = deptEntry >= 0 && deptEntry < row.values.size() && holdsValue(row.values.at(deptEntry));
        // For example, with a scope of one department, a row naming another one is invalid. A row
        // without a department fails only when its code is new and the scope refuses an empty
        // department. An existing asset's stored department is checked further below.
        if ((deptGiven && !scope.permits(row.values.at(deptEntry).toString())) ||
            (!deptGiven && held == existing.constEnd() && !scope.permits(QString()))) {
            mark.kind = ImportRowKind::Invalid;
            mark.column = deptEntry;
            mark.reason = tr("不在您的部门范围内");
            continue;
        }
        if (!code.isEmpty()) {
            const auto first = firstRow.constFind(folded);
            if (first != firstRow.constEnd()) {
                mark.kind = ImportRowKind::Repeated;
                mark.firstRow = *first;
                continue;
            }
            // The sheet row number is kept for the "same as row N" text.
            firstRow.insert(folded, row.sheetRow);
        }
        if (held != existing.constEnd()) {
            mark.kind = ImportRowKind::Existing;
            mark.existingId = held->id;
            mark.existingCount = held->count;
            // The asset is still marked Existing; write skips it when its stored department lies
            // outside the scope.
            mark.outOfScope = !scope.permits(held->dept);
        }
    }
    return marks;
}

QString ImportStore::markText(const QList<ImportMapping> &mapping, const ImportMark &mark)
{
    switch (mark.kind) {
    case ImportRowKind::New:
        return tr("新增");
    case ImportRowKind::Existing:
        if (mark.outOfScope)
            return tr("编码已存在（资产不在您的部门范围内）");
        if (mark.existingCount > 1)
            return tr("编码已存在（%1 个资产使用此编码）").arg(mark.existingCount);
        return tr("编码已存在");
    case ImportRowKind::Repeated:
        return tr("文件内编码重复（同第 %1 行）").arg(mark.firstRow);
    case ImportRowKind::Invalid:
        return tr("无效：%1，%2").arg(captionOf(mapping, mark.column), mark.reason);
    case ImportRowKind::Empty:
        return tr("空行（编码和名称都为空，不导入）");
    }
    return QString();
}

// Existing and repeated rows are described with their code; every other kind uses markText.
QString ImportStore::skipReason(const QList<ImportMapping> &mapping, const ImportRow &row, const ImportMark &mark)
{
    const QString code = textOf(row, entryOf(mapping, QStringLiteral("F_code")));
    switch (mark.kind) {
    case ImportRowKind::Existing:
        if (mark.outOfScope)
            return tr("编码“%1”的资产不在您的部门范围内，未更新").arg(code);
        if (mark.existingCount > 1)
            return tr("编码“%1”有 %2 个资产使用，未更新").arg(code).arg(mark.existingCount);
        return tr("编码“%1”已存在").arg(code);
    case ImportRowKind::Repeated:
        return tr("编码“%1”与第 %2 行重复").arg(code).arg(mark.firstRow);
    default:
        return markText(mapping, mark);
    }
}

QStringList ImportStore::cleanupStatements()
{
    // The statements remove assets with neither code nor name, point a null F_mainID at the
    // asset's own F_ID, and turn a null F_endvalue into 0.
    return {QStringLiteral("delete from t_Assets where ((F_code = '')or(F_code is null)) and ((F_name = '')or(F_name "
                           "is null)) "),
            QStringLiteral("update t_Assets set F_mainID = F_ID where f_mainID is null "),
            QStringLiteral("update t_Assets set F_endvalue = 0 where F_endvalue is null ")};
}

ImportOutcome ImportStore::write(Database &db, const QList<ImportMapping> &mapping, const QList<ImportRow> &rows,
                                 const ImportChoices &choices, const DeptScope &scope,
                                 const std::function<bool(qint64)> &progress)
{
    ImportOutcome out;
    Transaction tx(db);
    // Marked again here: another workstation may have added a code since the preview.
    const QVector<ImportMark> marks = classify(mapping, rows, existingCodes(db, codesOf(mapping, rows)), scope);
    QList<int> inserts, updates;
    for (int i = 0; i < rows.size(); ++i) {
        const ImportMark &mark = marks.at(i);
        // counts is indexed by the kind, so every row is counted, including empty rows.
        ++out.counts[int(mark.kind)];
        const auto skip = [&] { return ImportSkip{i, rows.at(i).sheetRow, skipReason(mapping, rows.at(i), mark)}; };
        switch (mark.kind) {
        case ImportRowKind::New:
            inserts << i;
            break;
        case ImportRowKind::Empty:
            break;
        case ImportRowKind::Invalid:
            (choices.skipInvalid ? out.skipped : out.refused) << skip();
            break;
        case ImportRowKind::Repeated:
            (choices.skipRepeated ? out.skipped : out.refused) << skip();
            break;
        case ImportRowKind::Existing:
            // Stop refuses the import. Skip, an asset outside the scope, or a code shared by
            // several assets skips the row. Only the remaining rows are updated.
            if (choices.existing == ImportChoices::Existing::Stop)
                out.refused << skip();
            else if (choices.existing == ImportChoices::Existing::Skip || mark.outOfScope || mark.existingCount > 1)
                out.skipped << skip();
            else
                updates << i;
            break;
        }
    }
    if (!out.refused.isEmpty()) {
        out.skipped.clear(); // nothing is written, so nothing is skipped either
        return out;          // the transaction rolls back
    }

    qint64 done = 0;
    // progress is asked at every 1000th written row (1000, 2000, ...). A false answer returns from
    // write before commit, so nothing is kept.
    const auto keepGoing = [&] {
        ++done;
        if (progress && done % 1000 == 0 && !progress(done)) {
            out.cancelled = true;
            return false;
        }
        return true;
    };
    // This count before any writes is compared with the count after cleanup to find how many rows
    // the cleanup removed.
    const qint64 before = db.scalar(QStringLiteral("select count(*) from t_Assets")).toLongLong();
    // New assets: the columns that hold a value in some row, and the register flag.
    QList<int> used;
    // A column is inserted only when some new row has a value in it. For example, of five mapped
    // columns with values only in columns 0 and 2, the writer gets those two columns plus
    // F_delFlag.
    for (int c = 0; c < mapping.size(); ++c)
        for (int i : inserts)
            if (c < rows.at(i).values.size() && holdsValue(rows.at(i).values.at(c))) {
                used << c;
                break;
            }
    if (!inserts.isEmpty() && !used.isEmpty()) {
        QStringList columns;
        for (int c : used)
            columns << mapping.at(c).field;
        // Unless F_delFlag is mapped and filled somewhere, it is appended as the last column, at
        // index used.size(), with 0.
        const bool hasDelFlag = entryOf(mapping, QStringLiteral("F_delFlag")) >= 0 &&
                                used.contains(entryOf(mapping, QStringLiteral("F_delFlag")));
        if (!hasDelFlag)
            columns << QStringLiteral("F_delFlag");
        std::unique_ptr<BulkWriter> writer = BulkWriter::open(db, QStringLiteral("t_Assets"), columns);
        for (int i : inserts) {
            const QVector<QVariant> &values = rows.at(i).values;
            for (int k = 0; k < used.size(); ++k)
                writer->setValue(k, stored(mapping.at(used.at(k)), values.value(used.at(k))));
            if (!hasDelFlag)
                writer->setInt(int(used.size()), 0);
            writer->endRow();
            if (!keepGoing())
                return out;
        }
        writer->finish();
        out.added = inserts.size();
    }
    // Existing assets: the mapped columns that hold a value, never the code itself nor the key
    // their records refer to them by.
    const int codeEntry = entryOf(mapping, QStringLiteral("F_code"));
    const int mainIdEntry = entryOf(mapping, QStringLiteral("F_mainID"));
    for (int i : updates) {
        const QVector<QVariant> &values = rows.at(i).values;
        QStringList sets;
        QVariantList bound;
        // Empty cells never overwrite what the asset already stores.
        for (int c = 0; c < mapping.size() && c < values.size(); ++c) {
            if (c == codeEntry || c == mainIdEntry || !holdsValue(values.at(c)))
                continue;
            sets << mapping.at(c).field + QStringLiteral(" = ?");
            bound << stored(mapping.at(c), values.at(c));
        }
        if (!sets.isEmpty()) {
            // The asset's id is bound last, to match the final "?" in the where clause.
            bound << marks.at(i).existingId;
            db.exec(QStringLiteral("update t_Assets set %1 where F_ID = ?").arg(sets.join(QLatin1Char(','))), bound);
            // updated counts only rows that had something to set, while keepGoing counts every row
            // in the update list.
            ++out.updated;
        }
        if (!keepGoing())
            return out;
    }
    for (const QString &sql : cleanupStatements())
        db.exec(sql);
    const qint64 after = db.scalar(QStringLiteral("select count(*) from t_Assets")).toLongLong();
    // For example, 100 rows before, 10 added and 108 after gives 2 cleared. This count includes
    // older assets that the cleanup removed.
    out.cleared = before + out.added - after;
    tx.commit();
    out.written = true;
    return out;
}

qint64 ImportStore::write(Database &db, const QList<ImportMapping> &mapping, const QList<QVector<QVariant>> &rows)
{
    QList<ImportRow> numbered;
    numbered.reserve(rows.size());
    // Sheet rows are numbered from 2, so the first data row is row 2.
    for (qsizetype i = 0; i < rows.size(); ++i)
        numbered << ImportRow{int(i) + 2, rows.at(i)};
    const ImportOutcome out = write(db, mapping, numbered, ImportChoices());
    // The first refusal is thrown as a UniqueViolation with its row number. Skipped rows are not
    // reported, and only the count of added rows is returned.
    if (!out.refused.isEmpty()) {
        const ImportSkip &first = out.refused.first();
        throw DbError(tr("第 %1 行：%2，导入失败！").arg(first.sheetRow).arg(first.reason), QString(),
                      DbError::Kind::UniqueViolation);
    }
    return out.added;
}

void ImportStore::writeLog(Database &db, const QString &operatorName, const QString &text)
{
    try {
        // The name is cut to 50 characters and the text to 255, and the date and time are stored
        // as formatted strings.
        db.exec(QStringLiteral("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) values(?,?,?,?)"),
                {operatorName.left(50), text.trimmed().left(255),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                 QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))});
    } catch (const DbError &e) {
        // A failed log entry only warns, so it never undoes the caller's work.
        qWarning("writeLog: %s", qPrintable(e.text()));
    }
}

} // namespace toreval
