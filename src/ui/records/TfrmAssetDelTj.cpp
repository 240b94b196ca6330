#include "TfrmAssetDelTj.h"

#include "CheckedDateEdit.h"
#include "core/Product.h"
#include "db/Dialect.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/records/AssetReportHook.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/register/TFrmMain.h"
#include "ui/users/EnterKeyNavigator.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

QList<GridColumn> defaultColumns()
{
    const char *const fields[][2] = {
        {"F_type", "类    型"},      {"F_code", "编    码"},       {"F_name", "名    称"},
        {"F_spec", "规    格"},      {"F_factory", "制造厂家"},    {"F_GBcode", "国标编码"},
        {"F_memo1", "详细配置"},     {"F_buildDate", "出厂日期"},  {"F_useDept", "使用部门"},
        {"F_useState", "使用情况"},  {"F_begDate", "启用日期"},    {"F_OriginValue", "原值"},
        {"F_UseYears", "使用年限"},  {"F_EndValue", "净值"},       {"F_Method", "折旧方法"},
        {"F_Rate", "净残值率(%)"},   {"F_delDate", "减少日期"},    {"F_delType", "减少类型"},
        {"F_delReason", "理    由"},
    };
    QList<GridColumn> cols;
    for (const auto &f : fields) {
        GridColumn c(QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), 90);
        if (c.fieldName == QLatin1String("F_type")) {
            c.footerType = GridColumn::FooterText;
            c.footerValue = QStringLiteral("合  计");
            c.width = 140;
        } else if (c.fieldName == QLatin1String("F_OriginValue") || c.fieldName == QLatin1String("F_UseYears") ||
                   c.fieldName == QLatin1String("F_EndValue")) {
            c.footerType = GridColumn::FooterSum;
        }
        cols << c;
    }
    return cols;
}

} // namespace

TfrmAssetDelTj::TfrmAssetDelTj(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAssetDelTj"));
    setWindowTitle(tr("固定资产清理统计"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_toolBar = new ListToolBar(this, tr("删除"));
    tbQuery = m_toolBar->tbQuery;
    tbDel = m_toolBar->tbDel;
    tbFirst = m_toolBar->tbFirst;
    tbPrior = m_toolBar->tbPrior;
    tbNext = m_toolBar->tbNext;
    tbLast = m_toolBar->tbLast;
    tbPrint = m_toolBar->tbPrint;
    tbSet = m_toolBar->tbSet;
    tbExpert = m_toolBar->tbExpert;
    tbExit = m_toolBar->tbExit;
    root->addWidget(m_toolBar);

    // Filter panel.
    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    auto *fg = new QGridLayout(filter);
    fg->setContentsMargins(8, 6, 8, 6);
    fg->setHorizontalSpacing(6);
    auto label = [filter](const QString &text) {
        auto *l = new QLabel(text, filter);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    edttype = new QLineEdit(filter);
    edttype->setObjectName(QStringLiteral("edttype"));
    SpeedButton3 = new QToolButton(filter);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("..."));
    SpeedButton3->setToolTip(tr("选择资产类别"));
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    auto *typeBox = new QHBoxLayout;
    typeBox->setSpacing(2);
    typeBox->addWidget(edttype, 1);
    typeBox->addWidget(SpeedButton3);
    cbbUseDept = new QComboBox(filter);
    cbbUseDept->setObjectName(QStringLiteral("cbbUseDept"));
    cbbUseDept->setEditable(true);
    cbbUseDept->setInsertPolicy(QComboBox::NoInsert);
    edtcode = new QLineEdit(filter);
    edtcode->setObjectName(QStringLiteral("edtcode"));
    edtName = new QLineEdit(filter);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setProperty("imeChinese", true);
    dtpFromDate = new CheckedDateEdit(filter);
    dtpFromDate->setObjectName(QStringLiteral("dtpFromDate"));
    dtpToDate = new CheckedDateEdit(filter);
    dtpToDate->setObjectName(QStringLiteral("dtpToDate"));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(4);
    dates->addWidget(new QLabel(tr("自"), filter));
    dates->addWidget(dtpFromDate, 1);
    dates->addWidget(new QLabel(tr("至"), filter));
    dates->addWidget(dtpToDate, 1);
    fg->addWidget(label(tr("资产类别：")), 0, 0);
    fg->addLayout(typeBox, 0, 1);
    fg->addWidget(label(tr("使用部门：")), 0, 2);
    fg->addWidget(cbbUseDept, 0, 3);
    fg->addWidget(label(tr("资产编码：")), 0, 4);
    fg->addWidget(edtcode, 0, 5);
    fg->addWidget(label(tr("资产名称：")), 1, 0);
    fg->addWidget(edtName, 1, 1);
    fg->addWidget(label(tr("减少日期：")), 1, 2);
    fg->addLayout(dates, 1, 3, 1, 3);
    for (int c : {1, 3, 5})
        fg->setColumnStretch(c, 1);
    fg->setColumnStretch(6, 1);
    root->addWidget(filter);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns(defaultColumns());
    DBGridEh1->setLayoutKey(QStringLiteral("assetdeltj"));
    DBGridEh1->setFooterVisible(true);
    // "保存当前设置" asks first.
    disconnect(DBGridEh1->saveLayoutAction(), &QAction::triggered, DBGridEh1, nullptr);
    connect(DBGridEh1->saveLayoutAction(), &QAction::triggered, this, &TfrmAssetDelTj::saveLayoutAsked);
    root->addWidget(DBGridEh1, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    const int widths[4] = {150, 150, 120, 50};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        if (i == 3) {
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            status->addPermanentWidget(m_panels[i]);
        } else {
            status->addWidget(m_panels[i]);
        }
    }
    root->addWidget(status);

    connect(tbQuery, &QAction::triggered, this, &TfrmAssetDelTj::tbQueryClick);
    connect(tbDel, &QAction::triggered, this, &TfrmAssetDelTj::tbDelClick);
    connect(tbFirst, &QAction::triggered, this, &TfrmAssetDelTj::tbFirstClick);
    connect(tbPrior, &QAction::triggered, this, &TfrmAssetDelTj::tbPriorClick);
    connect(tbNext, &QAction::triggered, this, &TfrmAssetDelTj::tbNextClick);
    connect(tbLast, &QAction::triggered, this, &TfrmAssetDelTj::tbLastClick);
    connect(tbPrint, &QAction::triggered, this, &TfrmAssetDelTj::tbPrintClick);
    connect(tbSet, &QAction::triggered, this, &TfrmAssetDelTj::tbSetClick);
    connect(tbExpert, &QAction::triggered, this, &TfrmAssetDelTj::tbExpertClick);
    connect(tbExit, &QAction::triggered, this, &QDialog::reject);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        edttype->setText(TFrmTreeCodeMan::PickCategory(this, edttype->text()));
    });
    new EnterKeyNavigator(this);

    // Opening.
    const QDate today = TFrmMain::today();
    dtpFromDate->setDate(QDate(today.year(), today.month(), 1));
    dtpToDate->setDate(today);
    dtpFromDate->setChecked(false);
    dtpToDate->setChecked(false);
    m_panels[3]->setText(PublisherName() + QStringLiteral("  "));
    TdmData *dm = TdmData::instance();
    if (dm && dm->database())
        dm->LoadGridLayout(DBGridEh1, QStringLiteral("assetdeltj"));
    EnableQueryButtons(this, false);
    tbDel->setEnabled(false);
    tbDel->setVisible(LoginState::instance().CurrentOperator.trimmed().compare(QLatin1String("admin"),
                                                                                 Qt::CaseInsensitive) == 0);
    const LoginState &ls = LoginState::instance();
    if (ls.DeptScope == DeptScope::OwnDept) {
        cbbUseDept->addItem(ls.OperatorDept);
        cbbUseDept->setEditText(ls.OperatorDept);
        cbbUseDept->setEnabled(false);
        cbbUseDept->setFocusPolicy(Qt::NoFocus);
        QPalette p = cbbUseDept->palette();
        p.setColor(QPalette::Base, QColor(0, 255, 255));
        p.setColor(QPalette::Button, QColor(0, 255, 255));
        cbbUseDept->setPalette(p);
    } else if (dm && dm->database()) {
        QString sql = QStringLiteral("select distinct F_name from t_code where (F_name <> '') and (F_type = 'usedept') ");
        QVariantList values;
        if (ls.DeptScope == DeptScope::ListedDepts) {
            const ScopeCriteria scope = ls.scopeCriteria(QStringLiteral("F_name"));
            sql += scope.clause();
            values = scope.values();
        }
        dm->FillComboBox(sql + QStringLiteral("order by F_name"), cbbUseDept, values);
        cbbUseDept->setEditText(QString());
    }
    ApplyImeName(this);
    resize(1000, 620);
}

void TfrmAssetDelTj::Execute(QWidget *parent)
{
    TfrmAssetDelTj frm(parent);
    DispFormPos(&frm, 0);
    frm.exec();
}

bool TfrmAssetDelTj::listEmpty() const
{
    return !DBGridEh1->isOpen() || DBGridEh1->rowCount() == 0;
}

void TfrmAssetDelTj::tbQueryClick()
{
    TdmData *dm = TdmData::instance();
    if (!dm || !dm->database())
        return;
    EnableQueryButtons(this, true);
    tbDel->setEnabled(true);

    QString sql = QStringLiteral("select * from t_Assets where (F_delFlag = 1) ");
    QVariantList values;
    if (dtpFromDate->isChecked()) {
        sql += QStringLiteral("and F_delDate >= ? ");
        values << dtpFromDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (dtpToDate->isChecked()) {
        sql += QStringLiteral("and F_delDate <= ? ");
        values << dtpToDate->date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    const ScopeCriteria scope = LoginState::instance().scopeCriteria(QStringLiteral("F_useDept"));
    sql += scope.clause();
    values += scope.values();
    // Typed texts are values; quotes, '%' and '_' in them match themselves.
    const QString code = edtcode->text().trimmed();
    if (!code.isEmpty()) {
        sql += QStringLiteral("and F_code like ?") + Dialect::likeEscapeClause();
        values << QStringLiteral("%") + Dialect::escapeLike(code) + QStringLiteral("%");
    }
    const QString name = edtName->text().trimmed();
    if (!name.isEmpty()) {
        sql += QStringLiteral("and F_name like ?") + Dialect::likeEscapeClause();
        values << QStringLiteral("%") + Dialect::escapeLike(name) + QStringLiteral("%");
    }
    const QString dept = cbbUseDept->currentText().trimmed();
    if (!dept.isEmpty()) {
        sql += QStringLiteral("And F_useDept Like ?") + Dialect::likeEscapeClause();
        values << Dialect::escapeLike(dept) + QStringLiteral("%");
    }
    const QString type = edttype->text().trimmed();
    if (!type.isEmpty()) {
        sql += QStringLiteral("And F_type Like ?") + Dialect::likeEscapeClause();
        values << Dialect::escapeLike(type) + QStringLiteral("%");
    }
    sql += QStringLiteral("Order By F_Code");
    dm->OpenQuery(sql, values, DBGridEh1);
    m_panels[2]->setText(tr("记录数/") + QString::number(DBGridEh1->isOpen() ? DBGridEh1->rowCount() : 0));
}

void TfrmAssetDelTj::tbDelClick()
{
    if (!tbDel->isVisible() || listEmpty() || DBGridEh1->currentRow() < 0)
        return;
    if (LoginState::instance().CurrentOperator.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) != 0)
        return;
    const QString name = DBGridEh1->currentValue(QStringLiteral("F_name")).toString();
    const QString code = DBGridEh1->currentValue(QStringLiteral("F_code")).toString();
    if (ShowMess(tr("真的要删除当前历史资产“%1“的记录吗？").arg(name), MsgQuestion) == AnswerNo)
        return;
    TdmData *dm = TdmData::instance();
    const int id = DBGridEh1->currentValue(QStringLiteral("F_ID")).toInt();
    if (!dm || !dm->DeleteByID(QStringLiteral("t_Assets"), id))
        return;
    logAsset(tr("删除"), code, name);
    // The row leaves the list; the rest stays as listed.
    QString error;
    DBGridEh1->refresh(&error);
    m_panels[2]->setText(tr("记录数/") + QString::number(DBGridEh1->isOpen() ? DBGridEh1->rowCount() : 0));
}

void TfrmAssetDelTj::tbFirstClick()
{
    m_toolBar->first(DBGridEh1);
}

void TfrmAssetDelTj::tbLastClick()
{
    m_toolBar->last(DBGridEh1);
}

void TfrmAssetDelTj::tbPriorClick()
{
    m_toolBar->prior(DBGridEh1);
}

void TfrmAssetDelTj::tbNextClick()
{
    m_toolBar->next(DBGridEh1);
}

void TfrmAssetDelTj::tbPrintClick()
{
    if (listEmpty())
        return;
    AssetReportRequest request;
    request.templateName = QStringLiteral("frAssetDeltj.xml");
    request.data = DBGridEh1;
    request.texts.insert(QStringLiteral("memoDate"),
                         TdmData::MakePeriodText(dtpFromDate->date(), dtpFromDate->isChecked(), dtpToDate->date(),
                                                 dtpToDate->isChecked()));
    AssetReportHook::run(this, request);
}

void TfrmAssetDelTj::tbSetClick()
{
    AssetReportRequest request;
    request.templateName = QStringLiteral("frAssetDeltj.xml");
    request.design = true;
    request.data = DBGridEh1;
    AssetReportHook::run(this, request);
}

void TfrmAssetDelTj::tbExpertClick()
{
    if (!DBGridEh1->isOpen())
        return;
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, windowTitle(), true);
}

void TfrmAssetDelTj::saveLayoutAsked()
{
    if (ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) != AnswerYes)
        return;
    if (TdmData *dm = TdmData::instance())
        dm->SaveGridLayout(DBGridEh1, QStringLiteral("assetdeltj"));
}

} // namespace toreval
