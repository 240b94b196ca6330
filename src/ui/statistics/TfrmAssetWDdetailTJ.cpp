/*
 * Lists the documents filed under assets. The constructor adds a range on the document date,
 * asset-card filters that wrap their field in QueryField::asset, and filters on the document's own
 * fields. runQuery builds the document-record statement from the operator's scope and these
 * criteria and opens it in the grid.
 */
#include "TfrmAssetWDdetailTJ.h"

#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"

namespace toreval {

using Op = QueryCriterion;

QList<GridColumn> TfrmAssetWDdetailTJ::defaultColumns()
{
    // Every column is FooterNone, so nothing is summed or captioned, not even the code column as
    // in the other lists.
    return {column("F_code", tr("资产编号"), 90, GridColumn::FooterNone),
            column("F_name", tr("资产名称"), 90, GridColumn::FooterNone),
            column("F_type", tr("资产分类"), 90, GridColumn::FooterNone),
            column("F_spec", tr("规格型号"), 90, GridColumn::FooterNone),
            column("F_useState", tr("使用情况"), 90, GridColumn::FooterNone),
            column("F_user", tr("保管人员"), 90, GridColumn::FooterNone),
            column("F_useDept", tr("使用部门"), 90, GridColumn::FooterNone),
            column("fl_fileDate", tr("文档日期"), 90, GridColumn::FooterNone),
            column("fl_fileType", tr("文档类型"), 90, GridColumn::FooterNone),
            column("Fl_fileName", tr("文档名称"), 90, GridColumn::FooterNone),
            column("fl_empName", tr("管理人员"), 90, GridColumn::FooterNone),
            column("fl_address", tr("存放位置"), 90, GridColumn::FooterNone),
            column("fl_memo1", tr("文档内容"), 90, GridColumn::FooterNone),
            column("fl_memo2", tr("备注信息"), 90, GridColumn::FooterNone)};
}

TfrmAssetWDdetailTJ::TfrmAssetWDdetailTJ(QWidget *parent)
    : TfrmQueryFrame(tr("固定资产附属文档统计列表"), QStringLiteral("assetwddetailtj"), QStringLiteral("frAssetWDdetail"), parent)
{
    setObjectName(QStringLiteral("frmAssetWDdetailTJ"));
    addDateRange(tr("文档日期："), "dtpFromDate", "dtpToDate", QStringLiteral("F_fileDate"));
    addText("edtCode", tr("资产编号："), QueryField::asset(QStringLiteral("F_code")), Op::StartsWith);
    addText("edtName", tr("资产名称："), QueryField::asset(QStringLiteral("F_name")), Op::Contains);
    addCategory(tr("资产分类："), QueryField::asset(QStringLiteral("F_type")), Op::StartsWith);
    addText("edtspec", tr("规格型号："), QueryField::asset(QStringLiteral("F_spec")), Op::Contains);
    addText("edtGBcode", tr("国标编码："), QueryField::asset(QStringLiteral("F_GBcode")), Op::Contains);
    addDept(tr("使用部门："), QueryField::asset(QStringLiteral("F_UseDept")), Op::Contains);
    addCodeBox("cbbUseState", tr("使用情况："), QStringLiteral("usestate"), QueryField::asset(QStringLiteral("F_useState")), Op::StartsWith);
    addCodeBox("cbbUser", tr("保管人员："), QStringLiteral("user"), QueryField::asset(QStringLiteral("F_User")), Op::Contains);
    // The document type and the manager are picked from code lists and matched by prefix. The file
    // name, location and content are typed text matched anywhere.
    addCodeBox("cbbFileType", tr("文档类型："), QStringLiteral("filetype"), QStringLiteral("F_fileType"), Op::StartsWith);
    addText("edtFileName", tr("文档名称："), QStringLiteral("F_FileName"), Op::Contains);
    addCodeBox("cbbEmpName", tr("管理人员："), QStringLiteral("user"), QStringLiteral("F_empName"), Op::StartsWith);
    addText("edtAddress", tr("存放位置："), QStringLiteral("F_address"), Op::Contains);
    addText("edtMemo1", tr("文档内容："), QStringLiteral("F_memo1"), Op::Contains);
    DBGridEh1->setColumns(defaultColumns());
    finishSetup();
    // Hidden after finishSetup, since no column would show a footer value.
    DBGridEh1->setFooterVisible(false);
}

bool TfrmAssetWDdetailTJ::runQuery()
{
    // Uses the documents kind with the operator's scope and this form's criteria, and returns
    // whatever opening the statement reports.
    return openStatement(QueryStore::recordStatement(QueryStore::Records::Documents,
                                                     LoginState::instance().scopeCriteria(), criteria()));
}

} // namespace toreval
