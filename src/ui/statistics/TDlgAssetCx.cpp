/*
 * An asset query dialog: the constructor lays out the card fields as text and code-list boxes,
 * three status radio buttons and five optional date ranges, and filter() turns what was entered
 * into an AssetFilter. Execute builds the dialog on the stack, places it, runs it modally and
 * calls filter() only after acceptance, while the widgets still exist. Blank entries add no
 * criterion, and each checked date range adds up to two bounds on its own column. The six free
 * field captions and three date captions are taken from LoginState option values when those are
 * set.
 */
#include "TDlgAssetCx.h"

#include "TickedDate.h"

#include "ui/common/DeptBox.h"
#include "ui/common/LoginState.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/common/EnterKeyNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Refills a code-list box each time it gets the focus.
class CodeListRefill : public QObject
{
public:
    // The filter is a child of the box, so it is deleted with the box; that is why the
    // constructor's bare new needs no other owner.
    CodeListRefill(QComboBox *box, const QString &kind) : QObject(box), m_box(box), m_kind(kind)
    {
        box->installEventFilter(this);
        // An editable combo has its own line edit, so the filter goes on that too, and a FocusIn
        // reaching either one triggers the refill.
        if (box->lineEdit())
            box->lineEdit()->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            fillCodeListBox(m_box, m_kind);
        // Returning false lets the focus event go on as usual; the list is simply refilled before
        // the widget handles it.
        return false;
    }

private:
    QComboBox *m_box;
    QString m_kind;
};

} // namespace

QLineEdit *TDlgAssetCx::addText(const char *name)
{
    // The dialog owns the widget; the object name keeps it reachable by name.
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    return e;
}

QComboBox *TDlgAssetCx::addCombo(const char *name)
{
    auto *c = new QComboBox(this);
    c->setObjectName(QLatin1String(name));
    // Editable so any text can be typed as a filter value, while NoInsert keeps typed text out of
    // the list.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

TDlgAssetCx::TDlgAssetCx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgAssetCx"));
    setWindowTitle(tr("资产查询对话框"));
    resize(662, 493);
    const LoginState &login = LoginState::instance();

    auto *cards = new QGroupBox(tr("资产卡片信息"), this);
    auto *grid = new QGridLayout(cards);
    edtcode = addText("edtcode");
    edtName = addText("edtName");
    edtspec = addText("edtspec");
    edtGBcode = addText("edtGBcode");
    edttype = addText("edttype");
    edtFactory = addText("edtFactory");
    edtMemo1 = addText("edtMemo1");
    cbbUseState = addCombo("cbbUseState");
    // The refill object belongs to the box, so the pointer from new is not kept.
    new CodeListRefill(cbbUseState, QStringLiteral("usestate"));
    cbbUseDept = addCombo("cbbUseDept");
    cbbUser = addCombo("cbbUser");
    new CodeListRefill(cbbUser, QStringLiteral("user"));
    edtAddress = addText("edtAddress");
    memo2 = new QPlainTextEdit(this);
    memo2->setObjectName(QStringLiteral("memo2"));
    memo2->setFixedHeight(48);
    auto *btnType = new QToolButton(this);
    btnType->setObjectName(QStringLiteral("btnType"));
    btnType->setText(QStringLiteral("…"));
    connect(btnType, &QToolButton::clicked, this, [this] {
        // The picker is given the current text and its result replaces it.
        edttype->setText(TFrmTreeCodeMan::PickCategory(this, edttype->text()));
    });
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(edttype, 1);
    typeRow->addWidget(btnType);

    int r = 0;
    // Puts a label in grid column col*2 and its field in col*2+1; when l is given, that layout
    // (the category box with its button) fills the field cell instead, while the label's buddy is
    // still w.
    auto pair = [&](const QString &label, QWidget *w, QLayout *l, int row, int col) {
        auto *lbl = new QLabel(label, cards);
        lbl->setBuddy(w);
        grid->addWidget(lbl, row, col * 2);
        if (l)
            grid->addLayout(l, row, col * 2 + 1);
        else
            grid->addWidget(w, row, col * 2 + 1);
    };
    pair(tr("资产编码："), edtcode, nullptr, r, 0);
    // r++ only on the right-hand pair, so each row is advanced after both columns are filled: the
    // first ten fields make rows 0 to 4.
    pair(tr("资产名称："), edtName, nullptr, r++, 1);
    pair(tr("规格型号："), edtspec, nullptr, r, 0);
    pair(tr("国标编码："), edtGBcode, nullptr, r++, 1);
    pair(tr("资产分类："), edttype, typeRow, r, 0);
    pair(tr("制造厂家："), edtFactory, nullptr, r++, 1);
    pair(tr("详细配置："), edtMemo1, nullptr, r, 0);
    pair(tr("使用情况："), cbbUseState, nullptr, r++, 1);
    pair(tr("使用部门："), cbbUseDept, nullptr, r, 0);
    pair(tr("保管人员："), cbbUser, nullptr, r++, 1);
    // The address sits alone in row 5, and r moves on to 6.
    pair(tr("存放地点："), edtAddress, nullptr, r++, 0);
    static const char *const designed[6] = {"字符项一：", "字符项二：", "字符项三：",
                                           "字符项四：", "字符项五：", "字符项六："};
    // Two free fields per row: even i in columns 0/1, odd i in 2/3, advancing r after each odd
    // one, so they take rows 6 to 8 and the notes land in row 9.
    for (int i = 0; i < 6; ++i) {
        edtZF[i] = addText(QStringLiteral("edtZF%1").arg(i + 1).toLatin1().constData());
        // Option values 1 to 6 hold custom captions; a blank one keeps the designed caption, and a
        // set one gets the colon appended.
        const QString caption = login.optionValue(i + 1).trimmed();
        lblZF[i] = new QLabel(caption.isEmpty() ? tr(designed[i]) : caption + tr("："), cards);
        lblZF[i]->setObjectName(QStringLiteral("lblZF%1").arg(i + 1));
        lblZF[i]->setBuddy(edtZF[i]);
        grid->addWidget(lblZF[i], r, (i % 2) * 2);
        grid->addWidget(edtZF[i], r, (i % 2) * 2 + 1);
        if (i % 2 == 1)
            ++r;
    }
    auto *lblMemo = new QLabel(tr("备注信息："), cards);
    lblMemo->setBuddy(memo2);
    grid->addWidget(lblMemo, r, 0);
    // The notes box spans columns 1 to 3, the full width of both field columns.
    grid->addWidget(memo2, r++, 1, 1, 3);

    auto *status = new QGroupBox(tr("资产状态"), this);
    status->setObjectName(QStringLiteral("RadioGroup1"));
    auto *statusLayout = new QGridLayout(status);
    m_all = new QRadioButton(tr("全    部"), status);
    m_inUse = new QRadioButton(tr("正在使用"), status);
    m_notInUse = new QRadioButton(tr("不再使用"), status);
    // Preselecting in-use means an untouched dialog makes filter() exclude scrapped assets.
    m_inUse->setChecked(true);
    statusLayout->addWidget(m_all, 0, 0);
    statusLayout->addWidget(m_inUse, 0, 1);
    statusLayout->addWidget(m_notInUse, 1, 0);

    auto *dates = new QGroupBox(tr("日期范围"), this);
    auto *dateGrid = new QGridLayout(dates);
    struct RangeDef
    {
        const char *box;
        const char *designed;
        // Options 10 to 12 give the three generic ranges custom captions, which the loop builds by
        // appending "：自".
        int option; // custom caption row, 0 for none
        const char *from;
        const char *to;
        // The database column that both bounds of this range are applied to.
        const char *column;
    };
    static const RangeDef defs[] = {
        {"CheckBox1", "出厂日期：自", 0, "dtpfromDate", "dtptoDate", "F_buildDate"},
        {"CheckBox2", "入帐日期：自", 0, "dtpfromDate1", "dtptoDate1", "F_begDate"},
        {"CheckBox3", "日期项一：自", 10, "dtpfromDate2", "dtptoDate2", "F_RQ1"},
        {"CheckBox4", "日期项二：自", 11, "dtpfromDate3", "dtptoDate3", "F_RQ2"},
        {"CheckBox5", "日期项三：自", 12, "dtpfromDate4", "dtptoDate4", "F_RQ3"},
    };
    const QDate today = QDate::currentDate();
    int dr = 0;
    for (const RangeDef &d : defs) {
        Range range;
        QString caption = tr(d.designed);
        if (d.option) {
            const QString custom = login.optionValue(d.option).trimmed();
            if (!custom.isEmpty())
                caption = custom + tr("：自");
        }
        range.box = new QCheckBox(caption, dates);
        range.box->setObjectName(QLatin1String(d.box));
        range.from = new TickedDate(QLatin1String(d.from), dates);
        range.to = new TickedDate(QLatin1String(d.to), dates);
        // Each range starts from the first of the current month to today with both ends ticked,
        // disabled until its check box is checked.
        range.from->setDate(QDate(today.year(), today.month(), 1));
        range.to->setDate(today);
        range.from->setTicked(true);
        range.to->setTicked(true);
        range.from->setEnabled(false);
        range.to->setEnabled(false);
        range.column = QLatin1String(d.column);
        TickedDate *from = range.from;
        TickedDate *to = range.to;
        // The lambda captures the two pointers rather than range, because range is a loop-local
        // copy that is then appended to m_ranges.
        connect(range.box, &QCheckBox::toggled, this, [from, to](bool on) {
            from->setEnabled(on);
            to->setEnabled(on);
        });
        dateGrid->addWidget(range.box, dr, 0);
        dateGrid->addWidget(range.from, dr, 1);
        dateGrid->addWidget(new QLabel(tr("至"), dates), dr, 2);
        dateGrid->addWidget(range.to, dr, 3);
        ++dr;
        m_ranges << range;
    }

    Button1 = new QPushButton(tr("查询(&P)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(tr("关闭(&C)"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With auto-default off, Enter does not press a button by default.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    // Only an accepted dialog makes Execute read the filter; Close rejects and yields no filter.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *right = new QVBoxLayout;
    right->addWidget(status);
    right->addWidget(dates);
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    right->addLayout(buttons);
    auto *top = new QHBoxLayout(this);
    top->addWidget(cards, 1);
    top->addLayout(right);

    // filter() leaves out the department criterion whenever this box ends up disabled.
    fillDeptBoxByScope(cbbUseDept);
    new EnterKeyNavigator(this);
    ApplyImeName(this);
}

void TDlgAssetCx::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+S works as the query button and Esc as Close, each only while that button is enabled;
    // both keys are consumed even when it is not.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_S) {
        if (Button1->isEnabled())
            Button1->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (Button2->isEnabled())
            Button2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

AssetFilter TDlgAssetCx::filter() const
{
    AssetFilter f;
    // The login's scope is always part of the filter, whatever was entered.
    f.scope = LoginState::instance().scopeCriteria();
    f.orderBy.clear();
    // Trims each value and adds a criterion only when something is left, so a field holding only
    // spaces filters nothing.
    auto add = [&f](const QString &column, AssetCriterion::Op op, const QString &text) {
        const QString t = text.trimmed();
        if (!t.isEmpty())
            f.criteria << AssetCriterion{column, op, t};
    };
    using Op = AssetCriterion;
    add(QStringLiteral("F_code"), Op::StartsWith, edtcode->text());
    add(QStringLiteral("F_name"), Op::Contains, edtName->text());
    // A path picked in the category tree selects the category and its sub-categories.
    f.setCategoryText(edttype->text(), Op::Contains);
    add(QStringLiteral("F_spec"), Op::Contains, edtspec->text());
    add(QStringLiteral("F_factory"), Op::StartsWith, edtFactory->text());
    add(QStringLiteral("F_GBcode"), Op::Contains, edtGBcode->text());
    add(QStringLiteral("F_Memo1"), Op::StartsWith, edtMemo1->text());
    // A box fixed to the operator's own department repeats the scope: nothing to add.
    if (cbbUseDept->isEnabled())
        add(QStringLiteral("F_UseDept"), Op::Contains, cbbUseDept->currentText());
    add(QStringLiteral("F_useState"), Op::StartsWith, cbbUseState->currentText());
    add(QStringLiteral("F_User"), Op::Contains, cbbUser->currentText());
    add(QStringLiteral("F_Address"), Op::Contains, edtAddress->text());
    add(QStringLiteral("F_memo2"), Op::Contains, memo2->toPlainText());
    for (int i = 0; i < 6; ++i)
        add(QStringLiteral("F_ZF%1").arg(i + 1), Op::Contains, edtZF[i]->text());
    // The radio buttons map to the scrapped setting: in use excludes, not in use selects only, all
    // includes.
    if (m_inUse->isChecked())
        f.scrapped = AssetFilter::Scrapped::Exclude;
    else if (m_notInUse->isChecked())
        f.scrapped = AssetFilter::Scrapped::Only;
    else
        f.scrapped = AssetFilter::Scrapped::Include;
    // An unchecked range adds nothing whatever its dates; a checked one adds an AtLeast bound for
    // a ticked start and an AtMost bound for a ticked end.
    for (const Range &r : m_ranges) {
        if (!r.box->isChecked())
            continue;
        if (r.from->isTicked())
            f.criteria << AssetCriterion{r.column, Op::AtLeast, r.from->date().toString(QStringLiteral("yyyy-MM-dd"))};
        if (r.to->isTicked())
            f.criteria << AssetCriterion{r.column, Op::AtMost, r.to->date().toString(QStringLiteral("yyyy-MM-dd"))};
    }
    return f;
}

std::optional<AssetFilter> TDlgAssetCx::Execute(QWidget *parent)
{
    TDlgAssetCx dlg(parent);
    // The dialog is placed before it is shown.
    DispFormPos(&dlg, 0);
    // Any result other than Accepted, such as Close or Esc, returns no filter.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.filter();
}

} // namespace toreval
