/*
 * Keeps the one process-wide login record: the departments the operator may see as scope criteria,
 * the option values read from the database, and the three display formats built from those values.
 * loadOptionValues() fills the values and then calls rebuildFormats(), so the formats always
 * follow the values just read.
 */
#include "LoginState.h"

#include "TdmData.h"
#include "core/DisplayFormat.h"
#include "db/SettingsStore.h"

namespace toreval {

LoginState &LoginState::instance()
{
    static LoginState state;
    return state;
}

void LoginState::reset()
{
    // Assigning a fresh LoginState clears every field, so the settings pointer is saved first and
    // put back afterwards; otherwise a reset would lose the settings file.
    IniSettings *settings = Settings;
    *this = LoginState();
    Settings = settings;
}

ScopeCriteria LoginState::scopeCriteria(const QString &column) const
{
    return ScopeCriteria(::toreval::DeptScope(DeptScope, OperatorDept, PermittedDepts), column);
}

void LoginState::loadOptionValues(Database &db)
{
    std::array<QString, 16> values;
    const QStringList stored = SettingsStore(db).optionValues();
    // Stored entry n-1 goes to index n. For example, three stored rows fill indices 1 to 3 and
    // leave 4 to 15 empty.
    for (int n = 1; n <= 15 && n <= stored.size(); ++n)
        values[n] = stored.at(n - 1);
    OptionValues = values;
    rebuildFormats();
}

void LoginState::rebuildFormats()
{
    auto decimals = [this](int n) {
        bool ok = false;
        const int d = OptionValues[n].trimmed().toInt(&ok);
        // Negative counts also become 0: "-2" gives 0, and " 3 " gives 3.
        return ok && d > 0 ? d : 0;
    };
    QtyFormat = makeDisplayFormat(decimals(13), 1);
    PriceFormat = makeDisplayFormat(decimals(14), 2);
    AmountFormat = makeDisplayFormat(decimals(15), 3);
}

IniSettings *LoginState::settings() const
{
    // An explicitly set pointer wins over the data module's settings. Null comes back only when
    // neither exists.
    if (Settings)
        return Settings;
    if (TdmData *dm = TdmData::instance())
        return &dm->settings();
    return nullptr;
}

QString LoginState::optionValue(int n) const
{
    return n >= 1 && n <= 15 ? OptionValues[n] : QString();
}

} // namespace toreval
