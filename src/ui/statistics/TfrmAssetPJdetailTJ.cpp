/*
 * Lists the accessories attached to assets. Asset-card filters wrap their field in
 * QueryField::asset, while the accessory's own filters use plain names, so F_code, F_name and
 * F_spec each serve twice, once for the asset and once for the accessory. runQuery hands the scope
 * and these criteria to the accessories record statement and opens it in the grid.
 */
#include "TfrmAssetPJdetailTJ.h"

#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"

namespace toreval {

using Op = QueryCriterion;

QList<GridColumn> TfrmAssetPJdetailTJ::defaultColumns()
{
    // Asset columns use F_ names and accessory columns use s_ names. The asset code carries the
    // footer text, and the accessory quantity and total price are summed.
    return {column("F_code", tr("资产编号"), 90, GridColumn::FooterText),
            column("F_name", tr("资产名称"), 90, GridColumn::FooterNone),
            column("F_type", tr("资产分类"), 90, GridColumn::FooterNone),
            column("F_spec", tr("规格型号"), 90, GridColumn::FooterNone),
            column("F_useState", tr("使用情况"), 90, GridColumn::FooterNone),
            column("F_user", tr("保管人员"), 90, GridColumn::FooterNone),
            column("F_useDept", tr("使用部门"), 90, GridColumn::FooterNone),
            column("s_code", tr("配件编号"), 90, GridColumn::FooterNone),
            column("s_name", tr("配件名称"), 90, GridColumn::FooterNone),
            column("S_spec", tr("配件规格"), 90, GridColumn::FooterNone),
            column("s_address", tr("配件产地"), 90, GridColumn::FooterNone),
            column("s_unit", tr("单位"), 90, GridColumn::FooterNone),
            column("s_amount", tr("数量"), 90, GridColumn::FooterSum),
            column("s_price", tr("单价"), 90, GridColumn::FooterNone),
            column("s_totalprice", tr("金额"), 90, GridColumn::FooterSum),
            column("s_memo1", tr("备注"), 90, GridColumn::FooterNone)};
}

TfrmAssetPJdetailTJ::TfrmAssetPJdetailTJ(QWidget *parent)
    : TfrmQueryFrame(tr("固定资产附属配件统计列表"), QStringLiteral("assetpjdetailtj"), QStringLiteral("frAssetPJdetail"), parent)
{
    setObjectName(QStringLiteral("frmAssetPJdetailTJ"));
    addText("edtCode", tr("资产编号："), QueryField::asset(QStringLiteral("F_code")), Op::StartsWith);
    addText("edtName", tr("资产名称："), QueryField::asset(QStringLiteral("F_name")), Op::Contains);
    // The category box matches the start of the asset's type field, the same way as the asset
    // code.
    addCategory(tr("资产分类："), QueryField::asset(QStringLiteral("F_type")), Op::StartsWith);
    addText("edtspec", tr("规格型号："), QueryField::asset(QStringLiteral("F_spec")), Op::Contains);
    addText("edtGBcode", tr("国标编码："), QueryField::asset(QStringLiteral("F_GBcode")), Op::Contains);
    addDept(tr("使用部门："), QueryField::asset(QStringLiteral("F_UseDept")), Op::Contains);
    addCodeBox("cbbUseState", tr("使用情况："), QStringLiteral("usestate"), QueryField::asset(QStringLiteral("F_useState")), Op::StartsWith);
    addCodeBox("cbbUser", tr("保管人员："), QStringLiteral("user"), QueryField::asset(QStringLiteral("F_User")), Op::Contains);
    // From here on the boxes filter the accessory itself, not its asset.
    addText("edtPcode", tr("配件编号："), QStringLiteral("F_code"), Op::StartsWith);
    addText("edtPname", tr("配件名称："), QStringLiteral("F_name"), Op::Contains);
    addText("edtPspec", tr("配件规格："), QStringLiteral("F_spec"), Op::Contains);
    addText("edtPaddress", tr("配件产地："), QStringLiteral("F_Address"), Op::Contains);
    DBGridEh1->setColumns(defaultColumns());
    finishSetup();
    m_periodInPrint = false;
    // The quantity gets the quantity format, the unit price the price format and the total the
    // amount format.
    setFormats({{"s_amount", quantityFormat()}, {"s_price", priceFormat()},
                {"s_totalprice", amountFormat()}});
}

bool TfrmAssetPJdetailTJ::runQuery()
{
    // Uses the accessories kind with the operator's scope and this form's criteria, and returns
    // whatever opening the statement reports.
    return openStatement(QueryStore::recordStatement(QueryStore::Records::Accessories,
                                                     LoginState::instance().scopeCriteria(), criteria()));
}

} // namespace toreval
