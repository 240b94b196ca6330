#include "TfrmStatFrame.h"

#include "core/Product.h"
#include "db/Dialect.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/users/EnterKeyNavigator.h"
#include "ui/common/DateTyping.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QTableView>
#include <QDateEdit>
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

TfrmStatFrame::ReportHandler &reportHandlerSlot()
{
    static TfrmStatFrame::ReportHandler handler;
    return handler;
}

TfrmStatFrame::CategoryPicker &categoryPickerSlot()
{
    static TfrmStatFrame::CategoryPicker picker;
    return picker;
}

} // namespace

void TfrmStatFrame::setReportHandler(ReportHandler handler)
{
    reportHandlerSlot() = std::move(handler);
}

bool TfrmStatFrame::hasReportHandler()
{
    return bool(reportHandlerSlot());
}

void TfrmStatFrame::setCategoryPicker(CategoryPicker picker)
{
    categoryPickerSlot() = std::move(picker);
}

TfrmStatFrame::TfrmStatFrame(const QString &caption, const QString &layoutKey, QWidget *parent)
    : QDialog(parent), m_layoutKey(layoutKey.toLower()) // layouts are kept under lower-case keys
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_toolBar = new ListToolBar(this, QString());
    tbQuery = m_toolBar->tbQuery;
    tbFirst = m_toolBar->tbFirst;
    tbPrior = m_toolBar->tbPrior;
    tbNext = m_toolBar->tbNext;
    tbLast = m_toolBar->tbLast;
    tbPrint = m_toolBar->tbPrint;
    tbSet = m_toolBar->tbSet;
    tbExpert = m_toolBar->tbExpert;
    tbExit = m_toolBar->tbExit;
    root->addWidget(m_toolBar);

    m_filterPanel = new QWidget(this);
    m_filterPanel->setObjectName(QStringLiteral("pnlFilter"));
    m_filterLayout = new QHBoxLayout(m_filterPanel);
    m_filterLayout->setContentsMargins(8, 6, 8, 6);
    m_filterLayout->setSpacing(4);
    m_filterLayout->addStretch(1);
    root->addWidget(m_filterPanel);

    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setLayoutKey(m_layoutKey);
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->setTitleClickSorting(true);
    DBGridEh1->setMemoClickRule(DataGrid::MemoMarkerOnly);
    // "保存当前设置" asks first.
    disconnect(DBGridEh1->saveLayoutAction(), &QAction::triggered, DBGridEh1, nullptr);
    connect(DBGridEh1->saveLayoutAction(), &QAction::triggered, this, &TfrmStatFrame::saveLayoutAsked);
    root->addWidget(DBGridEh1, 1);

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    const int widths[4] = {150, 150, 100, 50};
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

    connect(tbQuery, &QAction::triggered, this, &TfrmStatFrame::tbQueryClick);
    connect(tbFirst, &QAction::triggered, this, &TfrmStatFrame::tbFirstClick);
    connect(tbPrior, &QAction::triggered, this, &TfrmStatFrame::tbPriorClick);
    connect(tbNext, &QAction::triggered, this, &TfrmStatFrame::tbNextClick);
    connect(tbLast, &QAction::triggered, this, &TfrmStatFrame::tbLastClick);
    connect(tbPrint, &QAction::triggered, this, &TfrmStatFrame::tbPrintClick);
    connect(tbSet, &QAction::triggered, this, &TfrmStatFrame::tbSetClick);
    connect(tbExpert, &QAction::triggered, this, &TfrmStatFrame::tbExpertClick);
    connect(tbExit, &QAction::triggered, this, &QDialog::reject);
    resize(1024, 640);
}

// ---------------------------------------------------------------- filters

void TfrmStatFrame::addFilter(const QString &label, QWidget *control, QWidget *extra)
{
    // Before the closing stretch; a gap between the filters.
    int at = m_filterLayout->count() - 1;
    if (at > 0)
        m_filterLayout->insertSpacing(at++, 12);
    auto *l = new QLabel(label, m_filterPanel);
    l->setBuddy(control);
    m_filterLayout->insertWidget(at++, l);
    m_filterLayout->insertWidget(at++, control);
    if (extra)
        m_filterLayout->insertWidget(at++, extra);
}

QDateEdit *TfrmStatFrame::addDatePicker(const QString &label, const QString &displayFormat)
{
    dtpDate = new QDateEdit(m_filterPanel);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(displayFormat);
    dtpDate->setCalendarPopup(false); // up/down arrows
    EnableDateTyping(dtpDate);
    dtpDate->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    const QDate today = QDate::currentDate();
    dtpDate->setDate(QDate(today.year(), today.month(), 28));
    dtpDate->setMinimumWidth(dtpDate->fontMetrics().horizontalAdvance(QStringLiteral("0000-00")) + 40);
    addFilter(label, dtpDate);
    return dtpDate;
}

QComboBox *TfrmStatFrame::addDeptBox(const QString &label)
{
    cbbUseDept = new QComboBox(m_filterPanel);
    cbbUseDept->setObjectName(QStringLiteral("cbbUseDept"));
    cbbUseDept->setEditable(true);
    cbbUseDept->setInsertPolicy(QComboBox::NoInsert);
    cbbUseDept->setMinimumWidth(140);
    addFilter(label, cbbUseDept);
    return cbbUseDept;
}

QLineEdit *TfrmStatFrame::addTextBox(const char *name, const QString &label)
{
    auto *e = new QLineEdit(m_filterPanel);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(120);
    addFilter(label, e);
    if (qstrcmp(name, "edtCode") == 0)
        edtCode = e;
    return e;
}

QLineEdit *TfrmStatFrame::addCategoryBox(const QString &label)
{
    edttype = new QLineEdit(m_filterPanel);
    edttype->setObjectName(QStringLiteral("edttype"));
    edttype->setMinimumWidth(180);
    btnType = new QToolButton(m_filterPanel);
    btnType->setObjectName(QStringLiteral("btnType"));
    btnType->setText(QStringLiteral("…"));
    btnType->setToolTip(tr("选择资产类别"));
    connect(btnType, &QToolButton::clicked, this, &TfrmStatFrame::btnTypeClick);
    addFilter(label, edttype, btnType);
    return edttype;
}

void TfrmStatFrame::finishSetup()
{
    new EnterKeyNavigator(this);
    if (TdmData *dm = TdmData::instance())
        dm->LoadGridLayout(DBGridEh1, m_layoutKey);
    EnableQueryButtons(this, false);
    fillDeptBox();
    m_panels[3]->setText(PublisherName() + QStringLiteral("  "));
}

void TfrmStatFrame::fillDeptBox()
{
    if (!cbbUseDept)
        return;
    TdmData *dm = TdmData::instance();
    const LoginState &login = LoginState::instance();
    const ScopeCriteria scope = login.scopeCriteria();
    switch (scope.scope()) {
    case DeptScope::OwnDept: {
        // Only the own department: shown, fixed, and skipped by Tab.
        cbbUseDept->clear();
        cbbUseDept->addItem(scope.ownDept());
        cbbUseDept->setEditText(scope.ownDept());
        cbbUseDept->setEnabled(false);
        cbbUseDept->setFocusPolicy(Qt::NoFocus);
        QPalette pal = cbbUseDept->palette();
        pal.setColor(QPalette::Disabled, QPalette::Base, QColor(0, 255, 255));
        pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0, 255, 255));
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor(Qt::black));
        pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(Qt::black));
        cbbUseDept->setPalette(pal);
        if (QLineEdit *e = cbbUseDept->lineEdit())
            e->setPalette(pal);
        cbbUseDept->setAutoFillBackground(true);
        return;
    }
    case DeptScope::ListedDepts: {
        const QStringList names = scope.permittedDepts();
        if (dm) {
            if (names.isEmpty()) {
                cbbUseDept->clear(); // no department is permitted
            } else {
                QStringList marks;
                QVariantList values;
                for (const QString &n : names) {
                    marks << QStringLiteral("?");
                    values << n;
                }
                dm->FillComboBox(QStringLiteral("select distinct F_name from t_code where (F_name <> '') and "
                                                "(F_type = 'usedept')and (F_name in (%1)) order by F_name")
                                     .arg(marks.join(QLatin1Char(','))),
                                 cbbUseDept, values);
            }
        }
        break;
    }
    default:
        if (dm)
            dm->FillComboBox(QStringLiteral("select distinct F_name from t_code where (F_name <> '') and "
                                            "F_type = 'usedept' order by F_name"),
                             cbbUseDept);
        break;
    }
    cbbUseDept->setEditText(QString());
}

void TfrmStatFrame::appendDisplayFilters(QString &sql, QVariantList &values) const
{
    const QString escape = Dialect::likeEscapeClause();
    if (cbbUseDept) {
        const QString text = cbbUseDept->currentText();
        if (!text.trimmed().isEmpty()) {
            sql += QStringLiteral("And F_useDept Like ?") + escape;
            values << Dialect::escapeLike(text) + QStringLiteral("%");
        }
    }
    if (edttype) {
        const QString text = edttype->text();
        if (!text.trimmed().isEmpty()) {
            sql += QStringLiteral("And F_type Like ?") + escape;
            values << QStringLiteral("%") + Dialect::escapeLike(text) + QStringLiteral("%");
        }
    }
    if (edtCode) {
        const QString text = edtCode->text().trimmed();
        if (!text.isEmpty()) {
            sql += QStringLiteral("and F_code Like ?") + escape;
            values << QStringLiteral("%") + Dialect::escapeLike(text) + QStringLiteral("%");
        }
    }
}

bool TfrmStatFrame::openDisplay(const QString &sql, const QVariantList &values)
{
    TdmData *dm = TdmData::instance();
    if (!dm)
        return false;
    return dm->OpenQuery(sql, values, DBGridEh1);
}

// ---------------------------------------------------------------- toolbar

void TfrmStatFrame::tbQueryClick()
{
    EnableQueryButtons(this, true);
    runQuery();
    const int rows = DBGridEh1->isOpen() ? DBGridEh1->rowCount() : 0;
    if (rows > 0)
        widenColumnsToContents();
    setPanelText(2, tr("记录数/") + QString::number(rows));
}

// A column too narrow for its sum or for the texts of the first rows is widened (never narrowed),
// so that no sum is cut off; a text column grows at most to kMaxTextWidth.
void TfrmStatFrame::widenColumnsToContents()
{
    constexpr int kSampleRows = 200;
    constexpr int kMaxTextWidth = 320;
    constexpr int kPadding = 14;
    const QFontMetrics cellMetrics(DBGridEh1->view()->font());
    QFont bold = DBGridEh1->font();
    bold.setBold(true);
    const QFontMetrics footerMetrics(bold);
    const int sample = qMin(DBGridEh1->rowCount(), kSampleRows);
    for (int pos = 0; pos < DBGridEh1->columnCount(); ++pos) {
        if (!DBGridEh1->isColumnVisible(pos))
            continue;
        const GridColumn c = DBGridEh1->column(pos);
        int cells = 0;
        for (int row = 0; row < sample; ++row)
            cells = qMax(cells, cellMetrics.horizontalAdvance(DBGridEh1->displayText(row, pos)));
        if (c.footerType != GridColumn::FooterSum)
            cells = qMin(cells + kPadding, kMaxTextWidth) - kPadding;
        const int footer = footerMetrics.horizontalAdvance(DBGridEh1->footerText(pos));
        const int needed = qMax(cells, footer) + kPadding;
        if (needed > c.width)
            DBGridEh1->setColumnWidth(pos, needed);
    }
}

void TfrmStatFrame::tbFirstClick()
{
    m_toolBar->first(DBGridEh1);
}

void TfrmStatFrame::tbLastClick()
{
    m_toolBar->last(DBGridEh1);
}

void TfrmStatFrame::tbPriorClick()
{
    m_toolBar->prior(DBGridEh1);
}

void TfrmStatFrame::tbNextClick()
{
    m_toolBar->next(DBGridEh1);
}

void TfrmStatFrame::tbPrintClick()
{
    if (!DBGridEh1->isOpen() || DBGridEh1->rowCount() <= 0)
        return;
    runTemplateReport(ReportRequest::Preview);
}

void TfrmStatFrame::tbSetClick()
{
    runTemplateReport(ReportRequest::Design);
}

void TfrmStatFrame::tbExpertClick()
{
    if (TdmData *dm = TdmData::instance())
        dm->ExportGridToExcel(DBGridEh1, exportSheetName(), true);
}

void TfrmStatFrame::runTemplateReport(ReportRequest::Mode mode)
{
    const ReportHandler &handler = reportHandlerSlot();
    if (!handler) {
        ShowMess(tr("报表模板的预览与设计功能尚未提供。"), MsgInformation);
        return;
    }
    ReportRequest request;
    request.mode = mode;
    request.templateName = reportTemplate();
    request.texts = reportTexts();
    request.data = DBGridEh1;
    request.window = this;
    handler(request);
}

void TfrmStatFrame::btnTypeClick()
{
    if (!edttype)
        return;
    const QString current = edttype->text();
    const CategoryPicker &picker = categoryPickerSlot();
    const QString picked =
        picker ? picker(this, current) : TFrmTreeCodeMan::PickCategory(this, current);
    edttype->setText(picked);
}

void TfrmStatFrame::saveLayoutAsked()
{
    if (ShowMess(tr("真的要保存当前网格设置吗？"), MsgQuestion) != AnswerYes)
        return;
    if (TdmData *dm = TdmData::instance())
        dm->SaveGridLayout(DBGridEh1, m_layoutKey);
}

QToolButton *TfrmStatFrame::toolButton(QAction *action) const
{
    return qobject_cast<QToolButton *>(m_toolBar->widgetForAction(action));
}

QString TfrmStatFrame::panelText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

void TfrmStatFrame::setPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 4)
        m_panels[panel]->setText(text);
}

} // namespace toreval
