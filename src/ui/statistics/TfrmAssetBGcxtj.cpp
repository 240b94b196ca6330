/*
 * Lists asset change records for the register. The constructor adds one filter control per
 * criterion, defaultColumns fixes the grid layout, and runQuery joins the operator's scope with
 * the controls' criteria into a change-record statement that the base frame opens in the grid.
 * Filters built with EitherContains name two fields, the value before the change and the value
 * after it, so a record qualifies when either side contains the chosen text.
 */
#include "TfrmAssetBGcxtj.h"

#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"

namespace toreval {

using Op = QueryCriterion;

QList<GridColumn> TfrmAssetBGcxtj::defaultColumns()
{
    // Every column starts 90 wide. The asset code column carries the footer text, and the original
    // and changed values and quantities carry footer sums.
    return {column("F_ZCcode", tr("资产编号"), 90, GridColumn::FooterText),
            column("F_ZCname", tr("资产名称"), 90, GridColumn::FooterNone),
            column("F_spec", tr("规格型号"), 90, GridColumn::FooterNone),
            column("F_BGmem", tr("变更原因"), 90, GridColumn::FooterNone),
            column("F_BGdate", tr("变更日期"), 90, GridColumn::FooterNone),
            column("F_user", tr("原保管员"), 90, GridColumn::FooterNone),
            column("F_BGuser", tr("变更后保管员"), 90, GridColumn::FooterNone),
            column("F_useDept", tr("原使用部门"), 90, GridColumn::FooterNone),
            column("F_BGuseDept", tr("变更后使用部门"), 90, GridColumn::FooterNone),
            column("F_useState", tr("原使用情况"), 90, GridColumn::FooterNone),
            column("F_Address", tr("原存放地点"), 90, GridColumn::FooterNone),
            column("F_BGaddress", tr("变更后存放地点"), 90, GridColumn::FooterNone),
            column("F_BGuseState", tr("变更后使用情况"), 90, GridColumn::FooterNone),
            column("F_OriginValue", tr("原值"), 90, GridColumn::FooterSum),
            column("F_BGoriginValue", tr("变更后原值"), 90, GridColumn::FooterSum),
            column("F_amount", tr("原数量"), 90, GridColumn::FooterSum),
            column("F_BGamount", tr("变更后数量"), 90, GridColumn::FooterSum),
            column("F_QTmem", tr("其他变更信息"), 90, GridColumn::FooterNone),
            column("F_STemp", tr("申请人"), 90, GridColumn::FooterNone),
            column("F_PZemp", tr("批准人"), 90, GridColumn::FooterNone),
            column("F_memo1", tr("备注"), 90, GridColumn::FooterNone)};
}

TfrmAssetBGcxtj::TfrmAssetBGcxtj(QWidget *parent)
    : TfrmQueryFrame(tr("固定资产变更查询统计列表"), QStringLiteral("assetBGcxtj"), QStringLiteral("frAssetBGcxtj"), parent)
{
    setObjectName(QStringLiteral("frmAssetBGcxtj"));
    // The range works on F_BGdate, the same field the grid shows as 变更日期.
    addDateRange(tr("变更日期："), "dtpFromDate", "dtpToDate", QStringLiteral("F_BGdate"));
    addText("edtCode", tr("资产编码："), QStringLiteral("F_ZCcode"), Op::Contains);
    addText("edtName", tr("资产名称："), QStringLiteral("F_ZCname"), Op::Contains);
    addText("edtspec", tr("规格型号："), QStringLiteral("F_spec"), Op::Contains);
    addText("edtGBcode", tr("国标编码："), QStringLiteral("F_GBcode"), Op::Contains);
    addCodeBox("cbbUseState", tr("使用情况："), QStringLiteral("usestate"), QStringLiteral("F_useState"), Op::EitherContains, QStringLiteral("F_BGuseState"));
    addCodeBox("cbbUser", tr("保管人员："), QStringLiteral("user"), QStringLiteral("F_user"), Op::EitherContains, QStringLiteral("F_BGuser"));
    addDept(tr("使用部门："), QStringLiteral("F_useDept"), Op::EitherContains, QStringLiteral("F_BGuseDept"));
    // The applicant box draws on the same user code list as the custodian box, but it matches
    // F_STemp alone, with no after-change field.
    addCodeBox("cbbSTemp", tr("申 请 人："), QStringLiteral("user"), QStringLiteral("F_STemp"), Op::Contains);
    // Trim::Trimmed is spelled out only because the after-change field F_BGaddress follows it in
    // the argument list.
    addText("edtAddress", tr("存放地点："), QStringLiteral("F_Address"), Op::EitherContains, Trim::Trimmed, QStringLiteral("F_BGaddress"));
    // The columns are set before finishSetup, and the quantity formats are applied after it.
    DBGridEh1->setColumns(defaultColumns());
    finishSetup();
    // Only the two quantity fields get a format here; the value columns keep their default
    // display.
    setFormats({{"F_amount", quantityFormat()}, {"F_BGamount", quantityFormat()}});
}

bool TfrmAssetBGcxtj::runQuery()
{
    // Builds the change-record statement from the operator's scope criteria and this form's
    // criteria as two separate arguments, and returns whatever opening it reports.
    return openStatement(QueryStore::recordStatement(QueryStore::Records::Changes,
                                                     LoginState::instance().scopeCriteria(), criteria()));
}

} // namespace toreval
