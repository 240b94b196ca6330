#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace toreval {

// The operator's department scope, turned into the criteria that every list of assets honouring
// it appends after a where clause that already has a condition ("where (1=1) ...").
class DeptScope
{
public:
    enum Scope : int {
        AllDepts = 0,    // 全部显示固定资产
        OwnDept = 1,     // 只显示本部门资产
        ListedDepts = 2, // 显示所列部门资产
    };

    DeptScope() = default;
    // scope: 0, 1 or 2 (any other value behaves as 0); ownDept: the operator's department;
    // permittedList: the listed departments in the in-list form '设备科','财务科'.
    DeptScope(int scope, const QString &ownDept, const QString &permittedList);

    int scope() const { return m_scope; }
    QString ownDept() const { return m_ownDept; }
    QStringList permittedDepts() const { return m_permittedDepts; }

    // The criteria text with positional "?" placeholders, on the given column
    // ("F_useDept" or a qualified name such as "a.F_useDept"):
    //   scope 1: "and (<column> = ?) "
    //   scope 2: "and (<column> in (?,?,...)) ", or "and (1=0) " when the list is empty
    //   otherwise "".
    QString clause(const QString &column = QStringLiteral("F_useDept")) const;
    // The values bound to the placeholders of clause(), in order.
    QVariantList values() const;
    // True when an asset of department dept lies inside the scope (letter case ignored).
    bool permits(const QString &dept) const;

    // Names of a list written as '设备科','财务科' (a quote inside a name is written '').
    // Blanks and commas between the names are skipped; an unquoted name runs to the next comma
    // and is trimmed.
    static QStringList parseDeptList(const QString &text);
    // The list form of names: each in single quotes (quotes doubled), separated by commas.
    static QString formatDeptList(const QStringList &names);
    // The list as people read it: 财务科、设备科 (no quotes).
    static QString readableDeptList(const QString &stored);
    // The stored form of a list typed or shown as names separated by 、 ， or , (a list
    // already in the stored, quoted form is taken as it is).
    static QString deptListFromReadable(const QString &text);

private:
    int m_scope = AllDepts;
    QString m_ownDept;
    QStringList m_permittedDepts;
};

} // namespace toreval
