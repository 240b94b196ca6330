#include "TfrmAssetZjtj.h"
#include "ui/common/DbErrorMessage.h"

#include "db/DepreciationRun.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QApplication>
#include <QDateEdit>

namespace toreval {

namespace {

GridColumn column(const char *field, const QString &title, int width, int align, const QString &format,
                  int footer)
{
    GridColumn c(QLatin1String(field), title, width);
    c.alignment = align;
    c.displayFormat = format;
    c.footerType = footer;
    return c;
}

} // namespace

QList<GridColumn> TfrmAssetZjtj::defaultColumns()
{
    const QString money = QStringLiteral("￥,0.00");
    GridColumn type = column("F_type", tr("类别"), 160, GridColumn::AlignLeft, QString(), GridColumn::FooterText);
    type.footerValue = tr("合  计");
    return {type,
            column("F_code", tr("资产编号"), 90, GridColumn::AlignLeft, QString(), GridColumn::FooterNone),
            column("F_name", tr("资产名称"), 160, GridColumn::AlignLeft, QString(), GridColumn::FooterNone),
            column("F_begDate", tr("入帐日期"), 90, GridColumn::AlignCenter, QString(), GridColumn::FooterNone),
            column("F_OriginValue", tr("资产原值"), 110, GridColumn::AlignRight, money, GridColumn::FooterSum),
            column("F_endValue", tr("残值"), 100, GridColumn::AlignRight, money, GridColumn::FooterSum),
            column("F_useYears", tr("使用年限"), 70, GridColumn::AlignRight, QString(), GridColumn::FooterSum),
            column("F_method", tr("折旧方法"), 110, GridColumn::AlignLeft, QString(), GridColumn::FooterNone),
            column("F_curZJ", tr("本月折旧"), 100, GridColumn::AlignRight, money, GridColumn::FooterSum),
            column("F_leijiZJ", tr("累计折旧"), 110, GridColumn::AlignRight, money, GridColumn::FooterSum),
            column("F_endZJ", tr("净值"), 110, GridColumn::AlignRight, money, GridColumn::FooterSum)};
}

TfrmAssetZjtj::TfrmAssetZjtj(QWidget *parent)
    : TfrmStatFrame(tr("固定资产折旧统计"), QStringLiteral("assetzjtj"), parent)
{
    setObjectName(QStringLiteral("frmAssetZjtj"));
    addDatePicker(tr("月    份："), QStringLiteral("yyyy-MM"));
    addDeptBox(tr("使用部门："));
    addTextBox("edtCode", tr("资产编号："));
    addCategoryBox(tr("资产类别："));
    DBGridEh1->setColumns(defaultColumns());
    finishSetup();
    // The residual value is no net value: a layout that still carries the old title of the
    // residual value column gets its proper title (a title the user gave it stays).
    const int residual = DBGridEh1->columnIndex(QStringLiteral("F_endValue"));
    if (residual >= 0 && DBGridEh1->column(residual).caption == tr("净值"))
        DBGridEh1->setColumnCaption(QStringLiteral("F_endValue"), tr("残值"));
}

void TfrmAssetZjtj::Execute(QWidget *parent)
{
    TfrmAssetZjtj w(parent);
    DispFormPos(&w, 0);
    w.exec();
}

QString TfrmAssetZjtj::exportSheetName() const
{
    return tr("固定资产折旧统计");
}

bool TfrmAssetZjtj::runQuery()
{
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    const QDate picked = dtpDate->date();
    const QDate month(picked.year(), picked.month(), 28);
    {
        // The figures of every asset in the operator's scope; the filters only limit the display.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            if (!db)
                throw DbError(QStringLiteral("数据库未连接"));
            CalcMonthDepreciation(*db, month,
                                  DepreciationRunOptions::forStatistics(LoginState::instance().scopeCriteria()));
        } catch (const DbError &e) {
            QApplication::restoreOverrideCursor();
            // No rows of an earlier run are shown as if they were this month's. The
            // reason goes to the log only: this window's message stands alone.
            qWarning("TfrmAssetZjtj: %s", qPrintable(e.text()));
            DBGridEh1->close();
            showDbError(tr("折旧计算失败，请检查数据连接... "), QString());
            return false;
        }
        QApplication::restoreOverrideCursor();
    }
    m_queriedMonth = month;
    return openDisplay(QStringLiteral("tempZJtj"));
}

QList<QPair<QString, QString>> TfrmAssetZjtj::reportTexts() const
{
    // The month of the rows printed, not a month picked since.
    if (!m_queriedMonth.isValid())
        return {};
    return {{QStringLiteral("MemoDate"), tr("折旧月份：") + m_queriedMonth.toString(QStringLiteral("yyyy年M月"))}};
}

} // namespace toreval
