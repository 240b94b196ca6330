#pragma once
// Plausible demonstration data for an empty register: a three-level category tree, the code
// lists, assets of every depreciation method (a few of them scrapped) and change, repair, loan,
// accessory and document records for a share of the assets. The same seed and the same last
// booking date always give the same data. Everything is written in one transaction.
#include <QDate>
#include <QtGlobal>

namespace toreval {

class Database;

struct DemoDataOptions
{
    qint64 assets = 1000;
    quint64 seed = 1;
    // Booking dates fall in the fifteen years up to this date; invalid: today.
    QDate lastBookingDate;
};

struct DemoDataSummary
{
    qint64 categories = 0;
    qint64 codes = 0;
    qint64 assets = 0;
    qint64 scrapped = 0;
    qint64 changes = 0;
    qint64 repairs = 0;
    qint64 loans = 0;
    qint64 accessories = 0;
    qint64 documents = 0;
};

class DemoData
{
public:
    // Fills an empty register. Throws DbError when t_Assets, t_code or t_treecode already hold
    // rows, or when a statement fails (nothing is then written).
    static DemoDataSummary generate(Database &db, const DemoDataOptions &options);
};

} // namespace toreval
