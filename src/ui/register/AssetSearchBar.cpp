/*
 * Collects the register's quick-search settings: a search field and value, an include-scrapped
 * option, and toggles for advanced search and the navigation tree. It only forwards user actions
 * as signals: runSoon on each text change, runNow from the find button and the check box, and
 * valueEntered on Return. Running the search is left to the owner, which reads the current state
 * back through applyTo.
 */
#include "AssetSearchBar.h"

#include "core/AssetFilter.h"
#include "ui/common/WindowKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace toreval {

namespace {
// Search fields: index -> column.
const char *const kSearchColumns[] = {nullptr,     "f_code",   "f_name",    "f_spec", "f_factory",
                                      "f_GBcode", "f_memo1", "f_address", "f_memo2"};
} // namespace

AssetSearchBar::AssetSearchBar(QWidget *parent) : QWidget(parent)
{
    QWidget *bar = this;
    setObjectName(QStringLiteral("pnlSearch"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    m_btnTree = new QToolButton(bar);
    m_btnTree->setObjectName(QStringLiteral("SpeedButton1"));
    m_btnTree->setAutoRaise(true);
    m_btnTree->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogListView));
    m_btnTree->setToolTip(tr("显示或隐藏导航树"));
    h->addWidget(m_btnTree);
    m_chkScrapped = new QCheckBox(tr("包含已报废"), bar);
    m_chkScrapped->setObjectName(QStringLiteral("CheckBox1"));
    h->addWidget(m_chkScrapped);
    h->addSpacing(12);
    auto *l1 = new QLabel(tr("搜索(&V)"), bar);
    l1->setObjectName(QStringLiteral("Label1"));
    h->addWidget(l1);
    m_cbbField = new QComboBox(bar);
    m_cbbField->setObjectName(QStringLiteral("ComboBox1"));
    // The entries follow kSearchColumns index for index; entry 0 (--未选择--) maps to null and means
    // no search field.
    m_cbbField->addItems({tr("--未选择--"), tr("资产编号"), tr("资产名称"), tr("规格型号"), tr("制造厂家"),
                          tr("国标编码"), tr("详细配置"), tr("存放地点"), tr("备注信息")});
    m_cbbField->setMinimumWidth(110);
    l1->setBuddy(m_cbbField);
    h->addWidget(m_cbbField);
    auto *l2 = new QLabel(tr("值(&V)"), bar);
    l2->setObjectName(QStringLiteral("Label2"));
    h->addWidget(l2);
    m_edtValue = new QLineEdit(bar);
    m_edtValue->setObjectName(QStringLiteral("Edit1"));
    m_edtValue->setClearButtonEnabled(true);
    m_edtValue->setMinimumWidth(160);
    m_edtValue->setProperty("imeChinese", true);
    l2->setBuddy(m_edtValue);
    h->addWidget(m_edtValue, 1);
    m_btnFind = new QPushButton(tr("查找(F3)"), bar);
    m_btnFind->setObjectName(QStringLiteral("BitBtn1"));
    m_btnFind->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    h->addWidget(m_btnFind);
    m_btnAdvanced = new QToolButton(bar);
    m_btnAdvanced->setObjectName(QStringLiteral("SpeedButton2"));
    m_btnAdvanced->setText(tr("高级查找..."));
    m_btnAdvanced->setCheckable(true);
    m_btnAdvanced->setToolButtonStyle(Qt::ToolButtonTextOnly);
    h->addWidget(m_btnAdvanced);

    // Ctrl+A (新增) and Ctrl+E (修改) stay the register's commands while the search field has focus.
    PassKeysToWindow(this, {QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_E)});

    // Every edit of the value, including clearing it with the clear button, emits runSoon.
    connect(m_edtValue, &QLineEdit::textChanged, this, &AssetSearchBar::runSoon);
    connect(m_edtValue, &QLineEdit::returnPressed, this, &AssetSearchBar::valueEntered);
    connect(m_btnFind, &QPushButton::clicked, this, &AssetSearchBar::runNow);
    // clicked is emitted only by user action, so setting the check box from code does not start a
    // search.
    connect(m_chkScrapped, &QCheckBox::clicked, this, &AssetSearchBar::runNow);
    connect(m_btnAdvanced, &QToolButton::clicked, this, &AssetSearchBar::advancedToggled);
    connect(m_btnTree, &QToolButton::clicked, this, &AssetSearchBar::treeToggleClicked);
}

void AssetSearchBar::applyTo(AssetFilter &filter) const
{
    const int field = m_cbbField->currentIndex();
    // Field 0, and any index beyond the table, leave the filter's search column and text as they
    // are.
    if (field >= 1 && field < int(std::size(kSearchColumns))) {
        filter.searchColumn = QString::fromLatin1(kSearchColumns[field]);
        // The value is trimmed, so text of spaces only gives an empty search text.
        filter.searchText = m_edtValue->text().trimmed();
    }
    // The scrapped choice is always written, whatever field is selected.
    filter.scrapped = m_chkScrapped->isChecked() ? AssetFilter::Scrapped::Include : AssetFilter::Scrapped::Exclude;
}

bool AssetSearchBar::advancedDown() const
{
    return m_btnAdvanced->isChecked();
}

void AssetSearchBar::setAdvancedDown(bool down)
{
    // setChecked does not emit clicked, so restoring the state from code sends no advancedToggled.
    m_btnAdvanced->setChecked(down);
    // Red text marks the button while it is down; the style sheet is cleared again when it is up.
    m_btnAdvanced->setStyleSheet(down ? QStringLiteral("color: red;") : QString());
}

} // namespace toreval
