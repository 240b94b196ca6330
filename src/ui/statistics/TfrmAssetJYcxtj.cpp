/*
 * Lists asset loan records. The constructor adds two date ranges, asset-card filters and loan
 * filters, and defaultColumns fixes the grid layout. runQuery joins the operator's scope with the
 * form's criteria into a loan-record statement that the base frame opens in the grid.
 */
#include "TfrmAssetJYcxtj.h"

#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"

namespace toreval {

using Op = QueryCriterion;

QList<GridColumn> TfrmAssetJYcxtj::defaultColumns()
{
    // The code column carries the footer text and only the quantity is summed. The approver and
    // the handler sit in F_empname and F_empname1.
    return {column("F_ZCcode", tr("资产编号"), 90, GridColumn::FooterText),
            column("F_ZCname", tr("资产名称"), 90, GridColumn::FooterNone),
            column("F_spec", tr("规格型号"), 90, GridColumn::FooterNone),
            column("F_useState", tr("使用情况"), 90, GridColumn::FooterNone),
            column("F_PZmem", tr("详细配置"), 90, GridColumn::FooterNone),
            column("F_user", tr("保管员"), 90, GridColumn::FooterNone),
            column("F_useDept", tr("使用部门"), 90, GridColumn::FooterNone),
            column("F_JYname", tr("借用人"), 90, GridColumn::FooterNone),
            column("F_JYdept", tr("借用部门"), 90, GridColumn::FooterNone),
            column("F_JYdate", tr("借用日期"), 90, GridColumn::FooterNone),
            column("F_NHdate", tr("拟还日期"), 90, GridColumn::FooterNone),
            column("F_amount", tr("数量"), 90, GridColumn::FooterSum),
            column("F_empname", tr("批准人"), 90, GridColumn::FooterNone),
            column("F_memo1", tr("备注"), 90, GridColumn::FooterNone),
            column("F_GHdate", tr("归还日期"), 90, GridColumn::FooterNone),
            column("F_empname1", tr("经手人"), 90, GridColumn::FooterNone),
            column("F_memo2", tr("归还备注"), 90, GridColumn::FooterNone)};
}

TfrmAssetJYcxtj::TfrmAssetJYcxtj(QWidget *parent)
    : TfrmQueryFrame(tr("固定资产借用查询统计列表"), QStringLiteral("assetJYcxtj"), QStringLiteral("frAssetJYcxtj"), parent)
{
    setObjectName(QStringLiteral("frmAssetJYcxtj"));
    // The loan date and the return date are separate ranges, each with its own pair of pickers.
    addDateRange(tr("借入日期："), "dtpFromDate", "dtpToDate", QStringLiteral("F_JYdate"));
    addDateRange(tr("归还日期："), "dtpfromDate1", "dtptoDate1", QStringLiteral("F_GHdate"));
    addText("edtCode", tr("资产编码："), QStringLiteral("F_ZCcode"), Op::Contains);
    addText("edtName", tr("资产名称："), QStringLiteral("F_ZCname"), Op::Contains);
    addText("edtspec", tr("规格型号："), QStringLiteral("F_spec"), Op::Contains);
    addText("edtGBcode", tr("国标编码："), QStringLiteral("F_GBcode"), Op::Contains);
    addCodeBox("cbbUseState", tr("使用情况："), QStringLiteral("usestate"), QStringLiteral("F_useState"), Op::Contains);
    addCodeBox("cbbUser", tr("保管人员："), QStringLiteral("user"), QStringLiteral("F_user"), Op::Contains);
    addDept(tr("使用部门："), QStringLiteral("F_useDept"), Op::Contains);
    // EitherContains with two fields: a record qualifies when either the approver field or the
    // handler field contains the chosen name.
    addCodeBox("cbbSTemp", tr("申 请 人："), QStringLiteral("user"), QStringLiteral("F_EmpName"), Op::EitherContains, QStringLiteral("F_EmpName1"));
    addText("edtAddress", tr("存放地点："), QStringLiteral("F_Address"), Op::AssetContains);
    // The borrower is typed as free text, while the borrowing department below is picked from the
    // department code list.
    addText("edtJYname", tr("借 用 人："), QStringLiteral("F_JYname"), Op::Contains);
    addCodeBox("cbbJYdept", tr("借用部门："), QStringLiteral("usedept"), QStringLiteral("F_JYdept"), Op::Contains);
    DBGridEh1->setColumns(defaultColumns());
    finishSetup();
    // Only the quantity column gets a format.
    setFormats({{"F_amount", quantityFormat()}});
}

bool TfrmAssetJYcxtj::runQuery()
{
    // Uses the loan-records kind, with the scope criteria and this form's criteria passed as
    // separate arguments, and returns whatever opening the statement reports.
    return openStatement(QueryStore::recordStatement(QueryStore::Records::Loans,
                                                     LoginState::instance().scopeCriteria(), criteria()));
}

} // namespace toreval
