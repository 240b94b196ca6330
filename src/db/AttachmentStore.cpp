/*
 * Reads, adds, modifies and deletes the accessory rows of T_SetREC and the document rows of
 * T_FileREC. Each record moves between its struct and a QVariantList whose order matches one
 * column list (kAccessoryColumns, kDocumentColumns), so the select, the insert, the update and the
 * read-back must keep the same column order. An addition runs in a plain Transaction and throws
 * DbError when no positive F_ID comes back. A modification or deletion runs in a CheckThenWrite
 * transaction that first reads the stored row through rowToWrite, and writes only while that row
 * exists and, for a modification, still equals the record the editor loaded.
 */
#include "AttachmentStore.h"

#include "Database.h"
#include "RowCompare.h"

namespace toreval {

namespace {

// A driver may return a date as QDate, as QDateTime or as text. For text only the first ten
// characters are parsed, so a stored "yyyy-MM-dd hh:mm:ss" still gives its day; any other form
// gives an invalid QDate.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// The order must match kAccessoryColumns and the placeholders of the insert and update below,
// because accessoryOf reads the values back by these positions.
QVariantList accessoryValues(const AccessoryRecord &r)
{
    return {r.code, r.name, r.spec, r.unit, r.address, r.price, r.amount, r.totalPrice, r.memo1};
}

QVariantList documentValues(const DocumentRecord &r)
{
    // The date is written as yyyy-MM-dd text, the form dateOf parses back, so a reloaded record
    // compares equal to the one saved when updateDocument checks it.
    return {r.fileDate.toString(QStringLiteral("yyyy-MM-dd")), r.fileType, r.empName, r.fileName, r.address,
            r.memo1, r.memo2};
}

const QString kAccessoryColumns = QStringLiteral("F_code, F_name, F_spec, F_unit, F_address, F_price, F_amount, "
                                                 "F_totalprice, F_memo1");
const QString kDocumentColumns = QStringLiteral("F_fileDate, F_fileType, F_empName, F_fileName, F_address, F_memo1, "
                                                "F_memo2");

std::optional<AccessoryRecord> accessoryOf(const QSqlRecord &row)
{
    // An empty record means the lookup found no row; callers treat nullopt as a vanished record.
    if (row.isEmpty())
        return std::nullopt;
    AccessoryRecord r;
    r.code = row.value(0).toString();
    r.name = row.value(1).toString();
    r.spec = row.value(2).toString();
    r.unit = row.value(3).toString();
    r.address = row.value(4).toString();
    r.price = row.value(5).toDouble();
    r.amount = row.value(6).toDouble();
    r.totalPrice = row.value(7).toDouble();
    r.memo1 = row.value(8).toString();
    return r;
}

std::optional<DocumentRecord> documentOf(const QSqlRecord &row)
{
    if (row.isEmpty())
        return std::nullopt;
    DocumentRecord r;
    r.fileDate = dateOf(row.value(0));
    r.fileType = row.value(1).toString();
    r.empName = row.value(2).toString();
    r.fileName = row.value(3).toString();
    r.address = row.value(4).toString();
    r.memo1 = row.value(5).toString();
    r.memo2 = row.value(6).toString();
    return r;
}

// Only the first row is used, since every lookup here is by F_ID; with no row an empty QSqlRecord
// is returned, and accessoryOf and documentOf turn it into nullopt.
QSqlRecord firstRow(QSqlQuery q)
{
    return q.next() ? q.record() : QSqlRecord();
}

} // namespace

int AttachmentStore::insertReturningId(const QString &insert, const QVariantList &values)
{
    // A zero or negative key is treated as a failed insert and thrown, so the caller's transaction
    // never reaches its commit.
    const int id = int(m_db.insertReturningId(insert, values));
    if (id <= 0)
        throw DbError(QStringLiteral("the new record got no F_ID"));
    return id;
}

std::optional<AccessoryRecord> AttachmentStore::accessory(int id)
{
    return accessoryOf(
        firstRow(m_db.exec(QStringLiteral("select %1 from T_SetREC where F_ID = ?").arg(kAccessoryColumns), {id})));
}

int AttachmentStore::addAccessory(int mainId, const AccessoryRecord &record)
{
    Transaction tx(m_db);
    // F_mainID fills the first placeholder, followed by the nine accessory values in column order.
    QVariantList values{mainId};
    values << accessoryValues(record);
    const int id = insertReturningId(
        QStringLiteral("insert into T_SetREC(F_mainID, F_code, F_name, F_spec, F_unit, F_address, F_price, F_amount, "
                       "F_totalprice, F_memo1) values(?,?,?,?,?,?,?,?,?,?)"),
        values);
    tx.commit();
    return id;
}

AttachmentStore::Outcome AttachmentStore::updateAccessory(int id, const AccessoryRecord &loaded,
                                                          const AccessoryRecord &record)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    const std::optional<AccessoryRecord> stored =
        accessoryOf(rowToWrite(m_db, QStringLiteral("T_SetREC"), id, kAccessoryColumns));
    if (!stored)
        return Outcome::Vanished;
    // Every field is compared, doubles exactly, so a change to any column of kAccessoryColumns
    // since loading returns ChangedElsewhere and writes nothing; columns outside that list, such
    // as F_mainID, are not compared.
    if (!(*stored == loaded))
        return Outcome::ChangedElsewhere;
    QVariantList values = accessoryValues(record);
    // The id is appended last because the where placeholder ends the statement.
    values << id;
    m_db.exec(QStringLiteral("update T_SetREC set F_code = ?, F_name = ?, F_spec = ?, F_unit = ?, F_address = ?, "
                             "F_price = ?, F_amount = ?, F_totalprice = ?, F_memo1 = ? where F_ID = ?"),
              values);
    tx.commit();
    return Outcome::Saved;
}

std::optional<DocumentRecord> AttachmentStore::document(int id)
{
    return documentOf(
        firstRow(m_db.exec(QStringLiteral("select %1 from T_FileREC where F_ID = ?").arg(kDocumentColumns), {id})));
}

int AttachmentStore::addDocument(int mainId, const DocumentRecord &record)
{
    Transaction tx(m_db);
    QVariantList values{mainId};
    values << documentValues(record);
    const int id = insertReturningId(QStringLiteral("insert into T_FileREC(F_mainID, F_fileDate, F_fileType, "
                                                    "F_empName, F_fileName, F_address, F_memo1, F_memo2) "
                                                    "values(?,?,?,?,?,?,?,?)"),
                                     values);
    tx.commit();
    return id;
}

AttachmentStore::Outcome AttachmentStore::updateDocument(int id, const DocumentRecord &loaded,
                                                         const DocumentRecord &record)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    const std::optional<DocumentRecord> stored =
        documentOf(rowToWrite(m_db, QStringLiteral("T_FileREC"), id, kDocumentColumns));
    if (!stored)
        return Outcome::Vanished;
    // The same check as for accessories: the date is compared as parsed by dateOf, the other
    // fields as text.
    if (!(*stored == loaded))
        return Outcome::ChangedElsewhere;
    QVariantList values = documentValues(record);
    values << id;
    m_db.exec(QStringLiteral("update T_FileREC set F_fileDate = ?, F_fileType = ?, F_empName = ?, F_fileName = ?, "
                             "F_address = ?, F_memo1 = ?, F_memo2 = ? where F_ID = ?"),
              values);
    tx.commit();
    return Outcome::Saved;
}

bool AttachmentStore::removeAccessory(int id)
{
    return removeRow(QStringLiteral("T_SetREC"), id);
}

bool AttachmentStore::removeDocument(int id)
{
    return removeRow(QStringLiteral("T_FileREC"), id);
}

bool AttachmentStore::removeRow(const QString &table, int id)
{
    Transaction tx(m_db, Transaction::CheckThenWrite);
    // Only F_ID is read, to learn whether the row still exists; when it does not, false is
    // returned and nothing is deleted or committed.
    if (rowToWrite(m_db, table, id, QStringLiteral("F_ID")).isEmpty())
        return false;
    m_db.exec(QStringLiteral("delete from %1 where F_ID = ?").arg(table), {id});
    tx.commit();
    return true;
}

} // namespace toreval
