/*
 * Lists the asset grid's columns as field name, caption and width. The register's list adds twelve
 * user-defined fields after the card's own fields. applyAssetGridOptions then takes display
 * formats and the user-defined captions from the login state and writes them into whichever of
 * those columns the grid has.
 */
#include "AssetColumns.h"

#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"

namespace toreval {

QList<GridColumn> assetListColumns()
{
    // Pairs of field name and caption, kept in display order. Two-character captions carry inner
    // spaces to line up with four-character ones.
    const char *const fields[][2] = {
        {"F_type", "资产分类"},     {"F_code", "编    码"},         {"F_name", "名    称"},
        {"F_spec", "规    格"},     {"F_factory", "制造厂家"},      {"F_GBcode", "国标编码"},
        {"F_memo1", "详细配置"},    {"F_buildDate", "出厂日期"},    {"F_useDept", "使用部门"},
        {"F_useState", "使用情况"}, {"F_Address", "放置地方"},      {"F_user", "保管人员"},
        {"F_amount", "数    量"},   {"F_unit", "单位"},             {"F_price", "单价"},
        {"F_addtype", "增加方式"},  {"F_buyDate", "购入日期"},      {"F_begDate", "启用日期"},
        {"F_OriginValue", "原值"},  {"F_UseYears", "预计使用年限"}, {"F_EndValue", "净值"},
        {"F_Method", "折旧方法"},   {"F_Rate", "净残值率(%)"},      {"F_memo2", "备注"},
    };
    QList<GridColumn> cols;
    for (const auto &f : fields)
        cols << GridColumn(QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), 90);
    return cols;
}

QList<GridColumn> registerColumns()
{
    QList<GridColumn> cols = assetListColumns();
    // The user-defined columns start with no caption; applyAssetGridOptions supplies one from the
    // login state.
    for (int i = 1; i <= 6; ++i)
        cols << GridColumn(QStringLiteral("F_ZF%1").arg(i), QString(), 90);
    for (int i = 1; i <= 3; ++i)
        cols << GridColumn(QStringLiteral("F_SZ%1").arg(i), QString(), 90);
    for (int i = 1; i <= 3; ++i)
        cols << GridColumn(QStringLiteral("F_RQ%1").arg(i), QString(), 90);
    return cols;
}

void applyAssetGridOptions(DataGrid *grid)
{
    const LoginState &ls = LoginState::instance();
    // Columns the grid lacks are skipped. A column is copied, changed and written back with
    // setColumn, which is how the change reaches the grid.
    auto setFormat = [grid](const char *field, const QString &format) {
        const int pos = grid->columnIndex(QString::fromLatin1(field));
        if (pos < 0)
            return;
        GridColumn c = grid->column(pos);
        c.displayFormat = format;
        grid->setColumn(pos, c);
    };
    setFormat("F_price", ls.PriceFormat);
    setFormat("F_amount", ls.QtyFormat);
    setFormat("F_OriginValue", ls.AmountFormat);
    setFormat("F_EndValue", ls.AmountFormat);
    // Option numbers 1-12 map in order to F_ZF1-6, F_SZ1-3 and F_RQ1-3: i = 7 gives F_SZ1 and i =
    // 10 gives F_RQ1.
    for (int i = 1; i <= 12; ++i) {
        const QString field = i <= 6 ? QStringLiteral("F_ZF%1").arg(i)
                              : i <= 9 ? QStringLiteral("F_SZ%1").arg(i - 6)
                                       : QStringLiteral("F_RQ%1").arg(i - 9);
        const int pos = grid->columnIndex(field);
        if (pos < 0)
            continue;
        GridColumn c = grid->column(pos);
        // An empty option keeps the column's caption.
        if (!ls.optionValue(i).isEmpty())
            c.caption = ls.optionValue(i);
        // Only the F_SZ columns (options 7-9) get the quantity format.
        if (i >= 7 && i <= 9)
            c.displayFormat = ls.QtyFormat;
        grid->setColumn(pos, c);
    }
}

} // namespace toreval
