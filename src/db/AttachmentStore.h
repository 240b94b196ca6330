#pragma once
// The accessories (T_SetREC) and documents (T_FileREC) of an asset: reading one record,
// adding and modifying. Every write runs in one transaction; a modification is written only
// while the stored row is still the one the editor loaded.
#include <QDate>
#include <QString>

#include <optional>

namespace toreval {

class Database;

struct AccessoryRecord
{
    QString code, name, spec, unit, address;
    double price = 0, amount = 0, totalPrice = 0;
    QString memo1;
    bool operator==(const AccessoryRecord &) const = default;
};

struct DocumentRecord
{
    QDate fileDate;
    QString fileType, empName, fileName, address, memo1, memo2;
    bool operator==(const DocumentRecord &) const = default;
};

class AttachmentStore
{
public:
    explicit AttachmentStore(Database &db) : m_db(db) {}

    enum class Outcome {
        Saved,
        ChangedElsewhere, // the stored row differs from the one loaded: nothing written
        Vanished,         // the row no longer exists: nothing written
    };

    std::optional<AccessoryRecord> accessory(int id);
    // The new row's F_ID.
    int addAccessory(int mainId, const AccessoryRecord &record);
    Outcome updateAccessory(int id, const AccessoryRecord &loaded, const AccessoryRecord &record);

    std::optional<DocumentRecord> document(int id);
    int addDocument(int mainId, const DocumentRecord &record);
    Outcome updateDocument(int id, const DocumentRecord &loaded, const DocumentRecord &record);

    // Deletes one record; false when it no longer exists (nothing deleted).
    bool removeAccessory(int id);
    bool removeDocument(int id);

private:
    int insertReturningId(const QString &insert, const QVariantList &values);
    bool removeRow(const QString &table, int id);
    Database &m_db;
};

} // namespace toreval
