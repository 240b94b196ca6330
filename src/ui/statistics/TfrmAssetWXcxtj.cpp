/*
 * Lists asset repair records. The constructor adds ranges on the send and repair dates and text
 * filters on the repair record's own fields, then adds asset-card filters that wrap their field in
 * QueryField::asset. runQuery builds the repair-record statement from the operator's scope and
 * these criteria and opens it in the grid.
 */
#include "TfrmAssetWXcxtj.h"

#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"

namespace toreval {

using Op = QueryCriterion;

QList<GridColumn> TfrmAssetWXcxtj::defaultColumns()
{
    // The code column carries the footer text, and the repair cost is the only summed column.
    return {column("F_code", tr("资产编号"), 90, GridColumn::FooterText),
            column("F_name", tr("资产名称"), 90, GridColumn::FooterNone),
            column("F_spec", tr("规格类别"), 90, GridColumn::FooterNone),
            column("F_type", tr("资产分类"), 90, GridColumn::FooterNone),
            column("F_useDept", tr("使用部门"), 90, GridColumn::FooterNone),
            column("F_user", tr("保管人员"), 90, GridColumn::FooterNone),
            column("F_useState", tr("使用情况"), 90, GridColumn::FooterNone),
            column("F_sendDate", tr("送修日期"), 90, GridColumn::FooterNone),
            column("F_memo1", tr("故障原因"), 90, GridColumn::FooterNone),
            column("F_wxDate", tr("维修日期"), 90, GridColumn::FooterNone),
            column("F_wxprice", tr("维修费用"), 90, GridColumn::FooterSum),
            column("F_memo2", tr("修理描述"), 90, GridColumn::FooterNone),
            column("F_PZemp", tr("批准人"), 90, GridColumn::FooterNone),
            column("F_STemp", tr("申请人"), 90, GridColumn::FooterNone)};
}

TfrmAssetWXcxtj::TfrmAssetWXcxtj(QWidget *parent)
    : TfrmQueryFrame(tr("固定资产维修统计列表"), QStringLiteral("assetwxcxtj"), QStringLiteral("frAssetwxcxtj"), parent)
{
    setObjectName(QStringLiteral("frmAssetWXcxtj"));
    addDateRange(tr("送修日期："), "dtpFromDate", "dtpToDate", QStringLiteral("F_sendDate"));
    addDateRange(tr("维修日期："), "dtpfromDate1", "dtptoDate1", QStringLiteral("F_wxDate"));
    // The fault reason and repair description boxes pass Trim::Untrimmed, where the other text
    // boxes take the default.
    addText("edtMemo1", tr("故障原因："), QStringLiteral("F_memo1"), Op::Contains, Trim::Untrimmed);
    addText("edtMemo2", tr("修理描述："), QStringLiteral("F_memo2"), Op::Contains, Trim::Untrimmed);
    addText("edtCode", tr("资产编号："), QueryField::asset(QStringLiteral("F_code")), Op::StartsWith);
    addText("edtName", tr("资产名称："), QueryField::asset(QStringLiteral("F_name")), Op::Contains);
    addCategory(tr("资产分类："), QueryField::asset(QStringLiteral("F_type")), Op::StartsWith);
    addText("edtspec", tr("规格型号："), QueryField::asset(QStringLiteral("F_spec")), Op::Contains);
    addText("edtFactory", tr("制造厂家："), QueryField::asset(QStringLiteral("F_factory")), Op::StartsWith);
    addText("edtGBcode", tr("国标编码："), QueryField::asset(QStringLiteral("F_GBcode")), Op::Contains);
    // Unlike edtMemo1, this box matches the asset's configuration field F_Memo1 in the register,
    // not the repair record's F_memo1.
    addText("Memo1", tr("详细配置："), QueryField::asset(QStringLiteral("F_Memo1")), Op::StartsWith);
    addDept(tr("使用部门："), QueryField::asset(QStringLiteral("F_UseDept")), Op::Contains);
    addCodeBox("cbbUseState", tr("使用情况："), QStringLiteral("usestate"), QueryField::asset(QStringLiteral("F_useState")), Op::StartsWith);
    addCodeBox("cbbUser", tr("保管人员："), QStringLiteral("user"), QueryField::asset(QStringLiteral("F_User")), Op::Contains);
    addText("edtAddress", tr("存放地点："), QueryField::asset(QStringLiteral("F_Address")), Op::Contains);
    DBGridEh1->setColumns(defaultColumns());
    finishSetup();
    // Only the repair cost gets a format, the amount format.
    setFormats({{"F_wxprice", amountFormat()}});
}

bool TfrmAssetWXcxtj::runQuery()
{
    // Uses the repairs kind with the operator's scope and this form's criteria, and returns
    // whatever opening the statement reports.
    return openStatement(QueryStore::recordStatement(QueryStore::Records::Repairs,
                                                     LoginState::instance().scopeCriteria(), criteria()));
}

} // namespace toreval
