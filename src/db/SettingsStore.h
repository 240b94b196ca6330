#pragma once
// The register's own settings: the company row (SysInfo) and the fifteen
// option values (KeyValue).
#include "Database.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace toreval {

class SettingsStore
{
public:
    // The fields of the company window, in the order of SysInfo's columns.
    struct Company
    {
        QString code;      // F_Code: the company name
        QString name;      // F_Name: the contact address
        QString manager;   // F_Manager
        QString phone;     // F_Phone
        QString handPhone; // F_HandPhone
        QString homepage;  // F_Homepage
        QString email;     // F_Email
        QString enroler;   // F_Enroler
        QString mem;       // F_Mem
    };

    explicit SettingsStore(Database &db) : m_db(db) {}

    // The company row; std::nullopt when the table has no row. Throws DbError.
    std::optional<Company> company();
    // Writes every field of the company row in one transaction. Throws DbError.
    void saveCompany(const Company &company);
    // The company name (F_Code of the row); empty when there is no row.
    QString companyName();
    // The backup folder of the register (F_BakPath), as stored.
    QString backupFolder();
    void setBackupFolder(const QString &folder);

    // The option values in F_ID order (at most 15). Throws DbError.
    QStringList optionValues();
    // Writes option values 1..n over the stored rows in F_ID order, in one
    // transaction. Throws DbError.
    void saveOptionValues(const QStringList &values);

    // The length limit of a SysInfo column (0 for a column without one).
    static int companyFieldLimit(const QString &column);

private:
    Database &m_db;
};

} // namespace toreval
