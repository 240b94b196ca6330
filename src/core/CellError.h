#pragma once
// A value that cannot be used as it stands: a spreadsheet cell shown as an error (a formula
// without a stored result, #DIV/0!, a number that is not finite), or a cell's text that a
// column refuses. It keeps what was shown, so the user sees the text and the reason.
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace toreval {

struct CellError
{
    QString shown;  // what the cell shows ("#DIV/0!", "=A2*2", "一千二")
    QString reason; // why it cannot be used ("公式没有保存计算结果", "“一千二”不是数值")
    bool operator==(const CellError &o) const { return shown == o.shown && reason == o.reason; }

    static QVariant make(const QString &shown, const QString &reason);
    static bool holds(const QVariant &v);
};

} // namespace toreval

Q_DECLARE_METATYPE(toreval::CellError)

inline QVariant toreval::CellError::make(const QString &shown, const QString &reason)
{
    return QVariant::fromValue(CellError{shown, reason});
}

inline bool toreval::CellError::holds(const QVariant &v)
{
    return v.typeId() == qMetaTypeId<CellError>();
}
