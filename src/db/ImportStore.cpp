#include "ImportStore.h"

#include "BulkWriter.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QTime>

namespace toreval {

QList<ImportMapping> ImportStore::mapping(Database &db, const QString &table)
{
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
        if (!column || column->type == ColumnType::AutoId)
            throw DbError(QStringLiteral("导入设置中的字段 %1 不是数据表 %2 的列").arg(m.field, table));
        m.field = column->name;
        m.type = column->type;
        m.size = column->size;
        out << m;
    }
    return out;
}

QString ImportStore::duplicateCodeReason(Database &db, const QList<ImportMapping> &mapping,
                                         const QList<QVector<QVariant>> &rows)
{
    int codeColumn = -1;
    for (int c = 0; c < mapping.size(); ++c)
        if (mapping.at(c).field.compare(QLatin1String("F_code"), Qt::CaseInsensitive) == 0)
            codeColumn = c;
    if (codeColumn < 0)
        return QString();
    // Codes compare without regard to letter case, as the code column does.
    QHash<QString, int> firstRow; // folded code -> row (from 1)
    QStringList codes;
    for (int r = 0; r < rows.size(); ++r) {
        const QVariant v = codeColumn < rows.at(r).size() ? rows.at(r).at(codeColumn) : QVariant();
        const QString code = v.isNull() ? QString() : v.toString();
        if (code.isEmpty())
            continue;
        const auto seen = firstRow.constFind(code.toCaseFolded());
        if (seen != firstRow.constEnd())
            return QStringLiteral("第 %1 行的资产编号“%2”与第 %3 行重复，导入失败！").arg(r + 1).arg(code).arg(*seen);
        firstRow.insert(code.toCaseFolded(), r + 1);
        codes << code;
    }
    // The register's codes, asked for in batches of bound values.
    constexpr int kBatch = 500;
    int firstTaken = -1;
    for (int from = 0; from < codes.size(); from += kBatch) {
        const QStringList part = codes.mid(from, kBatch);
        QStringList marks;
        QVariantList values;
        for (const QString &code : part) {
            marks << QStringLiteral("?");
            values << code;
        }
        QSqlQuery q = db.exec(
            QStringLiteral("select F_code from t_Assets where F_code in (%1)").arg(marks.join(QLatin1Char(','))), values);
        while (q.next()) {
            const int row = firstRow.value(q.value(0).toString().toCaseFolded(), -1);
            if (row > 0 && (firstTaken < 0 || row < firstTaken))
                firstTaken = row;
        }
    }
    if (firstTaken > 0) {
        const QString code = rows.at(firstTaken - 1).at(codeColumn).toString();
        return QStringLiteral("第 %1 行的资产编号“%2”在资产台账中已经存在，导入失败！").arg(firstTaken).arg(code);
    }
    return QString();
}

QStringList ImportStore::cleanupStatements()
{
    return {QStringLiteral("delete from t_Assets where ((F_code = '')or(F_code is null)) and ((F_name = '')or(F_name "
                           "is null)) "),
            QStringLiteral("update t_Assets set F_mainID = F_ID where f_mainID is null "),
            QStringLiteral("update t_Assets set F_endvalue = 0 where F_endvalue is null ")};
}

qint64 ImportStore::write(Database &db, const QList<ImportMapping> &mapping, const QList<QVector<QVariant>> &rows,
                          const std::function<bool(qint64)> &progress, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    QStringList columns;
    bool hasDelFlag = false;
    for (const ImportMapping &m : mapping) {
        columns << m.field;
        hasDelFlag = hasDelFlag || m.field.compare(QLatin1String("F_delFlag"), Qt::CaseInsensitive) == 0;
    }
    if (!hasDelFlag)
        columns << QStringLiteral("F_delFlag");

    Transaction tx(db);
    const QString duplicate = duplicateCodeReason(db, mapping, rows);
    if (!duplicate.isEmpty())
        throw DbError(duplicate, QString(), DbError::Kind::UniqueViolation);
    const qint64 before = db.scalar(QStringLiteral("select count(*) from t_Assets")).toLongLong();
    if (!rows.isEmpty() && !mapping.isEmpty()) {
        std::unique_ptr<BulkWriter> writer = BulkWriter::open(db, QStringLiteral("t_Assets"), columns);
        qint64 written = 0;
        for (const QVector<QVariant> &row : rows) {
            for (int c = 0; c < mapping.size(); ++c) {
                const QVariant v = c < row.size() ? row.at(c) : QVariant();
                if (mapping.at(c).type == ColumnType::YesNo && v.isValid() && !v.isNull())
                    writer->setValue(c, v.toBool() ? 1 : 0);
                else
                    writer->setValue(c, v);
            }
            if (!hasDelFlag)
                writer->setInt(int(mapping.size()), 0);
            writer->endRow();
            ++written;
            if (progress && written % 1000 == 0 && !progress(written)) {
                if (cancelled)
                    *cancelled = true;
                return 0; // the transaction rolls back
            }
        }
        writer->finish();
    }
    for (const QString &sql : cleanupStatements())
        db.exec(sql);
    const qint64 after = db.scalar(QStringLiteral("select count(*) from t_Assets")).toLongLong();
    tx.commit();
    return after - before;
}

void ImportStore::writeLog(Database &db, const QString &operatorName, const QString &text)
{
    try {
        db.exec(QStringLiteral("insert into LogRec(F_EmpName,F_OperType,F_OperDate,F_OperTime) values(?,?,?,?)"),
                {operatorName.left(50), text.trimmed().left(255),
                 QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                 QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))});
    } catch (const DbError &e) {
        qWarning("writeLog: %s", qPrintable(e.text()));
    }
}

} // namespace toreval
