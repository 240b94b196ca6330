/*
 * Computes a chosen month's depreciation and lists it per asset. The constructor sets up card
 * filters, a month picker and two optional date ranges. runQuery first runs the month's
 * depreciation calculation, limited by the operator's scope and by these filters, then opens the
 * fixed display statement in the grid. The display statement takes no criteria of its own, so the
 * calculation step decides which rows appear.
 */
#include "TfrmAssetDetailTJ.h"
#include "ui/common/DbErrorMessage.h"

#include "db/DbError.h"
#include "db/DepreciationRun.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"

#include <QApplication>
#include <QDateEdit>

namespace toreval {

using Op = QueryCriterion;

QList<GridColumn> TfrmAssetDetailTJ::defaultColumns()
{
    // The code column carries the footer text, and quantity, original value and residual value are
    // summed. F_rate is the only column with an empty title.
    return {column("F_code", tr("资产编号"), 90, GridColumn::FooterText),
            column("F_name", tr("资产名称"), 130),
            column("F_addtype", tr("增加方式"), 70),
            column("F_useDept", tr("使用部门"), 90),
            column("F_useState", tr("使用情况"), 70),
            column("F_address", tr("放置地点"), 90),
            column("F_user", tr("保管人员"), 70),
            column("F_amount", tr("数量"), 60, GridColumn::FooterSum),
            column("F_OriginValue", tr("资产原值"), 100, GridColumn::FooterSum),
            column("F_endValue", tr("残值"), 90, GridColumn::FooterSum),
            column("F_method", tr("折旧方法"), 100),
            column("F_curZJ", tr("本月折旧"), 90),
            column("F_leijiZJ", tr("累计折旧"), 100),
            column("F_endZJ", tr("净残值"), 100),
            column("F_useYears", tr("使用年限"), 60),
            column("F_curYears", tr("已提年份"), 60),
            column("F_rate", QString(), 50),
            column("F_spec", tr("规格类型"), 90),
            column("F_factory", tr("制造厂家"), 90),
            column("F_GBcode", tr("国标编号"), 90),
            column("F_memo1", tr("使用情况"), 120),
            column("F_buildDate", tr("出厂日期"), 85),
            column("F_begDate", tr("入帐日期"), 85)};
}

TfrmAssetDetailTJ::TfrmAssetDetailTJ(QWidget *parent)
    : TfrmQueryFrame(tr("固定资产明细统计列表"), QStringLiteral("assetdetailtj"), QStringLiteral("frAssetDetailTj"),
                     parent)
{
    setObjectName(QStringLiteral("frmAssetDetailTJ"));
    addText("edtCode", tr("资产编码："), QStringLiteral("F_code"), Op::StartsWith);
    addText("edtName", tr("资产名称："), QStringLiteral("F_name"), Op::Contains);
    addText("edtspec", tr("规格型号："), QStringLiteral("F_spec"), Op::Contains);
    addText("edtFactory", tr("制造厂家："), QStringLiteral("F_factory"), Op::StartsWith);
    addText("edtGBcode", tr("国标编码："), QStringLiteral("F_GBcode"), Op::Contains);
    addText("edtMemo1", tr("详细配置："), QStringLiteral("F_Memo1"), Op::StartsWith);
    addDept(tr("使用部门："), QStringLiteral("F_UseDept"), Op::Contains);
    addCodeBox("cbbUseState", tr("使用情况："), QStringLiteral("usestate"), QStringLiteral("F_useState"), Op::StartsWith);
    addCodeBox("cbbUser", tr("保管人员："), QStringLiteral("user"), QStringLiteral("F_User"), Op::Contains);
    addText("edtAddress", tr("存放地点："), QStringLiteral("F_Address"), Op::Contains);
    addMonth(tr("月    份："));
    addDateRange(tr("出厂日期："), "dtpfromDate", "dtptoDate", QStringLiteral("F_buildDate"), "CheckBox1");
    addDateRange(tr("入帐日期："), "dtpfromDate1", "dtptoDate1", QStringLiteral("F_begDate"), "CheckBox2");
    m_periodInReport = false;
    DBGridEh1->setColumns(defaultColumns());
    // A click on a memo column's title does nothing at all.
    DBGridEh1->setMemoClickRule(DataGrid::MemoNoReaction);
    finishSetup();
    // Formats by field name: rates and quantities as quantities, values and figures as amounts.
    const QString quantity = quantityFormat();
    const QString amount = amountFormat();
    // The loop runs over the grid's columns as they stand after finishSetup, not over
    // defaultColumns(), and compares field names in lower case. The tests run in order, so a name
    // holding both "rate" and "value" gets the quantity format. For example, F_curZJ becomes
    // "f_curzj", contains "zj" and gets the amount format; F_name matches nothing and keeps its
    // format.
    for (int i = 0; i < DBGridEh1->columnCount(); ++i) {
        const QString field = DBGridEh1->column(i).fieldName;
        const QString lower = field.toLower();
        if (lower.contains(QLatin1String("rate")))
            DBGridEh1->setColumnDisplayFormat(field, quantity);
        else if (lower.contains(QLatin1String("value")) || lower.contains(QLatin1String("zj")))
            DBGridEh1->setColumnDisplayFormat(field, amount);
        else if (lower.contains(QLatin1String("amount")))
            DBGridEh1->setColumnDisplayFormat(field, quantity);
    }
}

bool TfrmAssetDetailTJ::runQuery()
{
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    const QDate picked = dtpDate->date();
    // Every month has a 28th, so this date is always valid: a pick of 31 March becomes 28 March of
    // the same year.
    const QDate month(picked.year(), picked.month(), 28);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A missing connection takes the same error path as a failed calculation.
        if (!db)
            throw DbError(QStringLiteral("数据库未连接"));
        DepreciationRunOptions run = DepreciationRunOptions::forDetail(LoginState::instance().scopeCriteria());
        // The form's criteria are added to the run itself, so the filters limit which assets get
        // computed.
        QueryStore::addToRun(run, criteria());
        CalcMonthDepreciation(*db, month, run);
    } catch (const DbError &e) {
        // On failure the cursor is restored and the grid is closed before the message box, so no
        // earlier result stays on screen under the error.
        QApplication::restoreOverrideCursor();
        DBGridEh1->close();
        showDbError(tr("折旧计算失败，请检查数据连接... "), e);
        return false;
    }
    QApplication::restoreOverrideCursor();
    // dm is non-null here, because db was derived from it and was checked inside the try block.
    return dm->OpenQuery(QueryStore::detailDisplayStatement(), DBGridEh1);
}

} // namespace toreval
