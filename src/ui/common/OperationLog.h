#pragma once
// Entries of the operation log (LogRec), written for the logged-in operator
// through the data module's WriteLog. Logging never interrupts the operation
// that logs: a failed write is ignored.
//
// Formats (the text goes to LogRec.F_OperType, at most 255 characters; a
// longer text is cut there so the entry is not lost). The verb comes first so
// that the log viewer's operation filter, which matches the beginning of the
// text, finds all entries of a kind ("新增资产" finds every new asset):
//   logOperation("登录系统")                        -> 登录系统
//   logAsset("新增", "ZC001", "联想电脑")            -> 新增资产：编码 ZC001，名称 联想电脑
//   logAsset("删除", "", "打印机")                   -> 删除资产：编码 （无），名称 打印机
//   logRecord("新增", "变更记录", "ZC001", "联想电脑") -> 新增变更记录：编码 ZC001，名称 联想电脑
//   logNamed("删除", "操作员", "张三")                -> 删除操作员：张三
//   logNamed("修改", "操作员", "张三", "权限 12 项")  -> 修改操作员：张三，权限 12 项
// Codes and names are trimmed; an empty code reads "（无）".
#include <QString>

namespace toreval {

// Writes one entry as given (trimmed). Returns the text written.
QString logOperation(const QString &what);

// An operation on an asset, by its code and name; verb is 新增, 修改, 复制,
// 删除, 报废, ...
QString logAsset(const QString &verb, const QString &code, const QString &name);

// An operation on a record of an asset (变更记录, 维修记录, 借用记录, 配件, 文档...):
// the record kind follows the verb, then the asset's code and name.
QString logRecord(const QString &verb, const QString &kind, const QString &code, const QString &name);

// An operation on something known by its name alone (操作员, 部门, 资产分类...),
// with an optional detail after it.
QString logNamed(const QString &verb, const QString &kind, const QString &name, const QString &detail = QString());

// The texts of the entries, without writing them.
namespace logtext {
QString asset(const QString &verb, const QString &code, const QString &name);
QString record(const QString &verb, const QString &kind, const QString &code, const QString &name);
QString named(const QString &verb, const QString &kind, const QString &name, const QString &detail = QString());
// The text as it is stored: trimmed and cut to 255 characters.
QString stored(const QString &what);
} // namespace logtext

} // namespace toreval
