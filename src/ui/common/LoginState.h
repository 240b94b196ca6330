#pragma once
// The state the whole program shares after login: who is logged in, which
// departments the operator may see, the option values and display formats,
// the input-method setting and the automatic backup mode. Written at login,
// when the main window is shown and by the settings windows; read by everyone.
#include "core/DeptScope.h"

#include <QString>

#include <array>

namespace toreval {

class Database;
class IniSettings;

// The operator's department scope bound to the column it applies to: a core
// DeptScope whose clause() without an argument uses that column.
class ScopeCriteria : public ::toreval::DeptScope
{
public:
    ScopeCriteria(const ::toreval::DeptScope &scope, const QString &column)
        : ::toreval::DeptScope(scope), m_column(column)
    {
    }
    QString column() const { return m_column; }
    QString clause() const { return ::toreval::DeptScope::clause(m_column); }
    QString clause(const QString &column) const { return ::toreval::DeptScope::clause(column); }

private:
    QString m_column;
};

class LoginState
{
public:
    // The one login state of the process.
    static LoginState &instance();

    // Back to the values of a program that has just started (nobody logged in).
    void reset();

    // The department scope criteria of the operator for asset lists, on the
    // given column: clause() with "?" placeholders and values() to bind, to
    // follow a where clause that already has a condition. Scope 1: the own
    // department; scope 2: the listed departments (an empty list matches no
    // asset, without an error); any other scope: nothing is appended.
    ScopeCriteria scopeCriteria(const QString &column = QStringLiteral("F_useDept")) const;

    // Reads OptionValues 1..15 from the F_Value of the first fifteen KeyValue
    // rows in F_ID order (missing rows leave empty values; further rows are
    // ignored) and rebuilds the three display formats. Throws DbError when the
    // table cannot be read; the values are then left as they were.
    void loadOptionValues(Database &db);
    // QtyFormat, PriceFormat and AmountFormat from options 13, 14 and 15 (the
    // number of decimals as an integer; a text that is not one counts as 0).
    void rebuildFormats();

    // The settings file: Settings when set, else that of the data module.
    IniSettings *settings() const;

    // Option value n (1..15); the empty text for any other n.
    QString optionValue(int n) const;

    QString CurrentOperator; // login name, trimmed; empty before the first login
    QString CompanyName;     // SysInfo.F_Code
    QString OperatorDept;    // OperList.F_dept
    QString PermittedDepts;  // OperList.F_deptQX: '设备科','财务科'
    int DeptScope = 0;       // OperList.F_deptFlag: 0 all, 1 own department, 2 listed
    // KeyValue.F_Value by row position, indices 1..15 (index 0 is unused):
    // 1-6 captions of F_ZF1..F_ZF6, 7-9 of F_SZ1..F_SZ3, 10-12 of F_RQ1..F_RQ3,
    // 13-15 decimals of quantities, unit prices and amounts.
    std::array<QString, 16> OptionValues;
    QString QtyFormat;
    QString PriceFormat;
    QString AmountFormat;
    QString ImeName;            // config.ini "Config"/"curImeName"
    int BackupMode = 0;         // config.ini "config"/"ibak": 0..3
    bool ShowReminders = false; // config.ini "set"/"awokeflag"
    IniSettings *Settings = nullptr;
};

} // namespace toreval
