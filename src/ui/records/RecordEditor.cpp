/*
 * One dialog edits change, repair and loan records and loan returns, opened from a record list or
 * from a tab of the asset register. The variant chooses the fields, and each field's column,
 * widget and type go into m_fields, through which loading, reading, checking and writing all pass.
 * LoadRecord fills the fields from LifeRecordStore or the source grid and remembers what they
 * showed, so plausibleValues questions only changed values. In the list variants the asset code
 * box fills the asset's columns and m_mainId, by Enter, by focus-out or through the picker.
 * Button1Click checks the right, validates, builds recordFields, saves, logs and reopens through
 * the callback.
 */
#include "RecordEditor.h"
#include "ui/common/DbErrorMessage.h"

#include "ui/common/CommandRights.h"
#include "CheckedDateEdit.h"
#include "NumberEdit.h"
#include "RecordListWindow.h"
#include "TDLGassetXZ.h"
#include "core/AssetSummary.h"
#include "core/EmptyDate.h"
#include "core/DisplayFormat.h"
#include "db/DbError.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DateTyping.h"
#include "ui/common/DeptBox.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/records/AssetReportHook.h"
#include "core/Clock.h"
#include "ui/common/AssetRegisterView.h"
#include "ui/common/EnterKeyNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// The operator's department scope from the login, passed to both asset lookups and saves.
DeptScope operatorScope()
{
    const LoginState &ls = LoginState::instance();
    return DeptScope(ls.DeptScope, ls.OperatorDept, ls.PermittedDepts);
}

QDate storedDate(const QVariant &v)
{
    // A date value is taken as it is. Text keeps its first ten characters, so a stored date-time
    // text still parses; anything else gives an invalid date.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Refills a list box from its code list each time it is entered.
class CodeBoxFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On every entry into a list box, except a focus that returns from its own drop-down, the
        // box's list is read again: by the operator's department scope for boxes marked scoped,
        // otherwise from the code list named by codeType.
        auto *box = qobject_cast<QComboBox *>(watched);
        if (box && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            const QString type = box->property("codeType").toString();
            if (box->property("scoped").toBool())
                fillDeptBoxByScope(box, true);
            else
                fillCodeListBox(box, type);
        }
        // The event is never consumed, so the box still receives its focus.
        return QObject::eventFilter(watched, event);
    }
};

// The asset's columns a record copies: asset column, record column.
QList<std::pair<QString, QString>> assetColumns(RecordKind kind, bool withGBcode)
{
    // Example: repairs without the GB code give seven pairs, the last copying F_memo1 into
    // F_PZmem. Changes with it give ten, ending with the address, the original value and the
    // amount.
    QList<std::pair<QString, QString>> m{{QStringLiteral("F_code"), QStringLiteral("F_ZCcode")},
                                         {QStringLiteral("F_name"), QStringLiteral("F_ZCname")},
                                         {QStringLiteral("F_spec"), QStringLiteral("F_spec")}};
    if (withGBcode)
        m.append({QStringLiteral("F_GBcode"), QStringLiteral("F_GBcode")});
    m.append({QStringLiteral("F_useState"), QStringLiteral("F_useState")});
    m.append({QStringLiteral("F_user"), QStringLiteral("F_user")});
    m.append({QStringLiteral("F_useDept"), QStringLiteral("F_useDept")});
    if (kind == RecordKind::Changes) {
        m.append({QStringLiteral("F_Address"), QStringLiteral("F_Address")});
        m.append({QStringLiteral("F_OriginValue"), QStringLiteral("F_OriginValue")});
        m.append({QStringLiteral("F_amount"), QStringLiteral("F_amount")});
    } else {
        m.append({QStringLiteral("F_memo1"), QStringLiteral("F_PZmem")});
    }
    return m;
}

} // namespace

RecordEditor::RecordEditor(Variant variant, DataGrid *source, Reopen reopen, QWidget *parent)
    : QDialog(parent), m_variant(variant), m_source(source), m_reopen(std::move(reopen))
{
    static const char *const names[] = {"frmAssetBGedit", "frmAssetBGedit1", "frmAssetWXedit", "frmAssetWXedit1",
                                        "frmAssetJYedit", "frmAssetJYedit1", "frmAssetGHedit", "frmAssetGHedit1"};
    // Indexed by the variant's value, so the array needs one name for each enumerator, in the same
    // order.
    setObjectName(QLatin1String(names[variant]));
    build();
    new EnterKeyNavigator(this);
    // Enter in the code box takes the typed code before the focus moves on.
    if (Field *code = field(QStringLiteral("F_ZCcode")))
        code->widget->installEventFilter(this);
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // Ctrl+S saves from any field through the same slot as "确定".
    connect(save, &QShortcut::activated, this, &RecordEditor::Button1Click);
    ApplyImeName(this);
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    const Field *code = field(QStringLiteral("F_ZCcode"));
    // Only the asset code box is handled here, and not while a picker dialog is open, so the focus
    // the picker takes does not trigger another lookup.
    if (!code || watched != code->widget || m_picking)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only plain Enter or keypad Enter is handled; Enter with any other modifier passes
        // through.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            if (!takeTypedCode(true))
                return true; // nothing taken: the typed text stays for correcting
            if (text(QStringLiteral("F_ZCcode")).isEmpty())
                return false; // Enter goes on to the picker button
            // The asset is taken: Enter goes on past the picker button.
            SpeedButton2->setFocus(Qt::TabFocusReason);
            focusNextPrevChild(true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        // Leaving the box takes an exactly typed code without asking. An unknown code simply stays
        // as typed, and validate later refuses a record that has no asset.
        takeTypedCode(false);
    }
    return QDialog::eventFilter(watched, event);
}

RecordKind RecordEditor::kind() const
{
    // Every variant not listed, the loan and return ones, is a loan record.
    switch (m_variant) {
    case ChangeList:
    case ChangeTab:
        return RecordKind::Changes;
    case RepairList:
    case RepairTab:
        return RecordKind::Repairs;
    default:
        return RecordKind::Loans;
    }
}

QWidget *RecordEditor::addField(const QString &label, const char *name, const QString &column, FieldType type,
                                bool trimmed, const QString &codeType, bool wide)
{
    QWidget *w = nullptr;
    switch (type) {
    case Text:
    case ReadOnlyText: {
        auto *e = new QLineEdit(this);
        if (type == ReadOnlyText) {
            e->setReadOnly(true);
            e->setStyleSheet(QStringLiteral("background-color: #c0ffff;"));
            // Read-only boxes take the focus by a click, but Tab passes them by.
            e->setFocusPolicy(Qt::ClickFocus);
        }
        w = e;
        break;
    }
    case Combo: {
        auto *c = new QComboBox(this);
        c->setEditable(true);
        // Typed text stays as the box's text and is never added to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setProperty("codeType", codeType);
        // build creates this filter before adding any field, so it exists here.
        c->installEventFilter(m_codeBoxFilter);
        w = c;
        break;
    }
    case Memo: {
        auto *m = new QPlainTextEdit(this);
        m->setTabChangesFocus(true);
        // Memos are always wide and three text lines high, and Tab leaves them instead of
        // inserting a tab.
        m->setProperty("imeChinese", true);
        m->setFixedHeight(m->fontMetrics().lineSpacing() * 3 + 12);
        w = m;
        wide = true;
        break;
    }
    case Date: {
        auto *d = new QDateEdit(this);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        d->setMinimumDate(QDate(1900, 1, 1));
        EnableDateTyping(d);
        w = d;
        break;
    }
    case OptionalDate:
        w = new CheckedDateEdit(this);
        break;
    case Money:
    case Number: {
        auto *n = new NumberEdit(this);
        if (type == Money) {
            // Money and quantities both keep four decimals; only their display formats differ.
            n->setDecimals(4);
            n->setDisplayFormat(QStringLiteral("￥,0.00##"));
        } else {
            // Quantities take as many decimals as the asset card's.
            n->setDecimals(4);
            n->setDisplayFormat(QStringLiteral("0.####"));
        }
        w = n;
        break;
    }
    }
    w->setObjectName(QLatin1String(name));
    // A field without a column is laid out but never loaded or written.
    if (!column.isEmpty()) {
        QString caption = label;
        caption.remove(QLatin1Char(' ')).remove(QChar(0xFF1A)); // "数    量：" -> "数量"
        m_fields.append({column, w, type, trimmed, caption});
    }
    // The form holds two label-and-field pairs per row, in columns 0–1 and 2–3, so m_col is 0 or
    // 2. A wide field starts a new row if the current one is half used, then spans columns 1 to 3
    // and ends its row.
    if (wide && m_col != 0) {
        ++m_row;
        m_col = 0;
    }
    auto *l = new QLabel(label, this);
    // Memo labels align with the top of their multi-line box.
    l->setAlignment(Qt::AlignRight | (type == Memo ? Qt::AlignTop : Qt::AlignVCenter));
    l->setBuddy(w);
    m_form->addWidget(l, m_row, m_col);
    if (wide) {
        m_form->addWidget(w, m_row, 1, 1, 3);
        ++m_row;
        m_col = 0;
    } else {
        m_form->addWidget(w, m_row, m_col + 1);
        // Example: the first narrow field takes columns 0 and 1 and m_col becomes 2. The second
        // takes 2 and 3, m_col reaches 4, and the next field starts a new row.
        m_col += 2;
        if (m_col > 2) {
            m_col = 0;
            ++m_row;
        }
    }
    return w;
}

void RecordEditor::build()
{
    m_codeBoxFilter = new CodeBoxFilter(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    // Tab editors and returns show an asset summary above the form; the other variants show the
    // asset in their own fields.
    if (fromTab() || isReturn()) {
        m_summary = new QPlainTextEdit(this);
        m_summary->setObjectName(m_variant == ChangeTab                                  ? QStringLiteral("Memo2")
                                 : (m_variant == ReturnList || m_variant == ReturnTab) ? QStringLiteral("Memo1")
                                                                                         : QStringLiteral("Memo4"));
        m_summary->setReadOnly(true);
        m_summary->setFocusPolicy(Qt::ClickFocus);
        m_summary->setFixedHeight(m_summary->fontMetrics().lineSpacing() * 9 + 12);
        root->addWidget(m_summary);
    }
    m_form = new QGridLayout;
    // Both field columns share the extra width equally and keep at least 180 pixels.
    m_form->setColumnStretch(1, 1);
    m_form->setColumnStretch(3, 1);
    m_form->setColumnMinimumWidth(1, 180);
    m_form->setColumnMinimumWidth(3, 180);
    root->addLayout(m_form);
    const QString user = QStringLiteral("user");
    // Called right after the code field is added. The field is taken out of its grid cell and put
    // back into the same cell inside a row that also holds the "..." button.
    auto picker = [this](QWidget *code) {
        // The code box with the picker button beside it.
        SpeedButton2 = new QToolButton(this);
        SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
        SpeedButton2->setText(QStringLiteral("..."));
        SpeedButton2->setToolTip(tr("选择资产"));
        SpeedButton2->setFocusPolicy(Qt::StrongFocus); // reached by Tab, pressed by Enter or Space
        auto *box = new QHBoxLayout;
        box->setSpacing(2);
        const int idx = m_form->indexOf(code);
        int r, c, rs, cs;
        m_form->getItemPosition(idx, &r, &c, &rs, &cs);
        m_form->removeWidget(code);
        box->addWidget(code, 1);
        box->addWidget(SpeedButton2);
        m_form->addLayout(box, r, c);
        connect(SpeedButton2, &QToolButton::clicked, this, [this] {
            // m_picking keeps the code box's event filter quiet while the picker dialog has the
            // focus.
            m_picking = true;
            const QString code = TDLGassetXZ::PickAsset(this, text(QStringLiteral("F_ZCcode")));
            m_picking = false;
            // For an empty result pickAsset changes nothing. Otherwise it fills the asset's
            // fields, or empties them if no asset has the returned code.
            pickAsset(code);
        });
    };
    // Editable asset fields get the same colour as the read-only ones.
    auto cyan = [](QWidget *w) { w->setStyleSheet(QStringLiteral("background-color: #c0ffff;")); };

    switch (m_variant) {
    case ChangeList:
        picker(addField(tr("资产编号："), "edtZCcode", QStringLiteral("F_ZCcode"), Text));
        cyan(addField(tr("资产名称："), "edtZCname", QStringLiteral("F_ZCname"), Text));
        addField(tr("规格型号："), "edtspec", QStringLiteral("F_spec"), ReadOnlyText);
        cyan(addField(tr("国标编码："), "edtGBcode", QStringLiteral("F_GBcode"), Text));
        addField(tr("变更日期："), "dtpBGdate", QStringLiteral("F_BGdate"), Date);
        addField(tr("变更原因："), "BGmem", QStringLiteral("F_BGmem"), Memo);
        addField(tr("保 管 员："), "cbbUser", QStringLiteral("F_user"), Combo, true, user);
        addField(tr("变 更 后："), "cbbBGuser", QStringLiteral("F_BGuser"), Combo, true, user);
        addField(tr("使用部门："), "cbbUseDept", QStringLiteral("F_useDept"), Combo, true, QStringLiteral("usedept"));
        // The department after the change is listed by the operator's department scope, not from
        // the full code list.
        addField(tr("变 更 后："), "cbbBGuseDept", QStringLiteral("F_BGuseDept"), Combo, true, QStringLiteral("usedept"))
            ->setProperty("scoped", true);
        addField(tr("使用情况："), "cbbUseState", QStringLiteral("F_useState"), Combo, true, QStringLiteral("usestate"));
        addField(tr("变 更 后："), "cbbBGuseState", QStringLiteral("F_BGuseState"), Combo, true, QStringLiteral("usestate"));
        addField(tr("存放地点："), "edtAddress", QStringLiteral("F_Address"), Text);
        addField(tr("变 更 后："), "edtBGaddress", QStringLiteral("F_BGaddress"), Text);
        addField(tr("原    值："), "ceOriginValue", QStringLiteral("F_OriginValue"), Money);
        addField(tr("变 更 后："), "ceBGoriginValue", QStringLiteral("F_BGoriginValue"), Money);
        addField(tr("数    量："), "rceAmount", QStringLiteral("F_amount"), Number);
        addField(tr("变 更 后："), "rceBGamount", QStringLiteral("F_BGamount"), Number);
        addField(tr("其他变更信息："), "QTmem", QStringLiteral("F_QTmem"), Memo);
        addField(tr("申 请 人："), "cbbSTemp", QStringLiteral("F_STemp"), Combo, true, user);
        addField(tr("批 准 人："), "edtPZemp", QStringLiteral("F_PZemp"), ReadOnlyText);
        addField(tr("备    注："), "Memo1", QStringLiteral("F_memo1"), Memo);
        break;
    case ChangeTab:
        addField(tr("变更日期："), "dtpBGdate", QStringLiteral("F_BGdate"), Date);
        addField(tr("申 请 人："), "cbbSTemp", QStringLiteral("F_STemp"), Combo, true, user);
        addField(tr("变更原因："), "BGmem", QStringLiteral("F_BGmem"), Memo);
        addField(tr("批 准 人："), "edtPZemp", QStringLiteral("F_PZemp"), ReadOnlyText);
        // Ends the half-filled row, so the memos and the group heading start on a fresh row.
        m_col = 0;
        ++m_row;
        addField(tr("备    注："), "Memo1", QStringLiteral("F_memo1"), Memo);
        addField(tr("其他变更："), "QTmem", QStringLiteral("F_QTmem"), Memo);
        {
            auto *group = new QLabel(tr("变更后信息："), this);
            group->setStyleSheet(QStringLiteral("font-weight: bold;"));
            // The heading spans all four columns and takes a row of its own.
            m_form->addWidget(group, m_row++, 0, 1, 4);
        }
        addField(tr("使用情况："), "cbbBGuseState", QStringLiteral("F_BGuseState"), Combo, true, QStringLiteral("usestate"));
        addField(tr("保 管 员："), "cbbBGuser", QStringLiteral("F_BGuser"), Combo, true, user);
        addField(tr("使用部门："), "cbbBGuseDept", QStringLiteral("F_BGuseDept"), Combo, true, QStringLiteral("usedept"))
            ->setProperty("scoped", true);
        addField(tr("存放地点："), "edtBGaddress", QStringLiteral("F_BGaddress"), Text);
        addField(tr("原    值："), "ceBGoriginValue", QStringLiteral("F_BGoriginValue"), Money);
        addField(tr("数    量："), "rceBGamount", QStringLiteral("F_BGamount"), Number);
        break;
    case RepairList: {
        picker(addField(tr("资产编号："), "edtZCcode", QStringLiteral("F_ZCcode"), Text));
        QWidget *name = addField(tr("资产名称："), "edtZCname", QStringLiteral("F_ZCname"), Text);
        cyan(name);
        // Tab skips the asset name, which picking fills.
        name->setFocusPolicy(Qt::ClickFocus);
        addField(tr("规格型号："), "edtspec", QStringLiteral("F_spec"), ReadOnlyText);
        addField(tr("国标编码："), "edtGBcode", QStringLiteral("F_GBcode"), ReadOnlyText);
        addField(tr("详细配置："), "edtPZmem", QStringLiteral("F_PZmem"), ReadOnlyText);
        addField(tr("保 管 员："), "edtUser", QStringLiteral("F_user"), ReadOnlyText);
        addField(tr("使用部门："), "edtUseDept", QStringLiteral("F_useDept"), ReadOnlyText);
        addField(tr("使用情况："), "edtUseState", QStringLiteral("F_useState"), ReadOnlyText);
        // The list editor adds the asset's fields first, then falls through to the fields the tab
        // editor has as well.
        [[fallthrough]];
    }
    case RepairTab:
        addField(tr("送修日期："), "dtpSendDate", QStringLiteral("F_SendDate"), Date);
        addField(tr("维修日期："), "dtpWXdate", QStringLiteral("F_WXdate"), Date);
        addField(tr("故障描述："), "Memo1", QStringLiteral("F_memo1"), Memo);
        addField(tr("维修费用："), "ceWXprice", QStringLiteral("F_WXprice"), Money);
        // These four fields are not trimmed: their text is written as typed.
        addField(tr("申 请 人："), "cbbSTemp", QStringLiteral("F_STemp"), Combo, false, user);
        addField(tr("修理描述："), "Memo2", QStringLiteral("F_memo2"), Memo, false);
        addField(tr("备注信息："), "Memo3", QStringLiteral("F_memo3"), Memo, false);
        addField(tr("批 准 人："), "edtPZemp", QStringLiteral("F_PZemp"), ReadOnlyText, false);
        break;
    case LoanList:
        picker(addField(tr("资产编号："), "edtZCcode", QStringLiteral("F_ZCcode"), Text));
        cyan(addField(tr("资产名称："), "edtZCname", QStringLiteral("F_ZCname"), Text));
        addField(tr("规格型号："), "edtspec", QStringLiteral("F_spec"), ReadOnlyText);
        addField(tr("国标编码："), "edtGBcode", QStringLiteral("F_GBcode"), ReadOnlyText);
        addField(tr("使用情况："), "edtUseState", QStringLiteral("F_useState"), ReadOnlyText);
        addField(tr("详细配置："), "edtPZmem", QStringLiteral("F_PZmem"), ReadOnlyText);
        addField(tr("保 管 员："), "edtUser", QStringLiteral("F_user"), ReadOnlyText);
        addField(tr("使用部门："), "edtUseDept", QStringLiteral("F_useDept"), ReadOnlyText);
        [[fallthrough]];
    case LoanTab:
        addField(tr("借 用 人："), "edtJYname", QStringLiteral("F_JYname"), Text);
        addField(tr("借用部门："), "cbbJYdept", QStringLiteral("F_JYdept"), Combo, true, QStringLiteral("dept"));
        addField(tr("借入日期："), "dtpJYdate", QStringLiteral("F_JYdate"), Date);
        // The planned return date can be left empty by clearing its check box.
        addField(tr("拟还日期："), "dtpNHdate", QStringLiteral("F_NHdate"), OptionalDate);
        addField(tr("借用数量："), "rceAmount", QStringLiteral("F_amount"), Number);
        // The approver can be typed in the list editor but is read-only on the tab.
        if (m_variant == LoanList)
            addField(tr("批 准 人："), "edtEmpname", QStringLiteral("F_empName"), Text);
        else
            addField(tr("批 准 人："), "edtEmpName", QStringLiteral("F_empName"), ReadOnlyText);
        addField(tr("备注信息："), "Memo1", QStringLiteral("F_memo1"), Memo);
        break;
    case ReturnList:
    case ReturnTab:
        addField(tr("归还日期："), "dtpGHdate", QStringLiteral("F_GHdate"), Date);
        addField(tr("经 手 人："), "cbbEmpname1", QStringLiteral("F_EmpName1"), Combo, true, user);
        addField(tr("备注信息："), "Memo2", QStringLiteral("F_memo2"), Memo);
        break;
    }
    // Only change records can be applied to the asset register; the box sits below the last row of
    // the form.
    if (kind() == RecordKind::Changes) {
        CheckBox2 = new QCheckBox(tr("将变更应用到资产台帐中"), this);
        CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
        m_form->addWidget(CheckBox2, m_row + 1, 1, 1, 3);
    }

    auto *bottom = new QHBoxLayout;
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                            QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    const char *const tips[] = {"首项", "前项", "后项", "末项"};
    // The record navigator is built here rather than by EditBottomBar, with the same four steps
    // and object names nav0 to nav3.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(DBNavigator1);
        b->setObjectName(QStringLiteral("nav%1").arg(i));
        b->setIcon(style()->standardIcon(icons[i]));
        b->setToolTip(tr(tips[i]));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { navigate(i); });
        nav->addWidget(b);
    }
    bottom->addWidget(DBNavigator1);
    // Returns have no continuous-add box, so CheckBox1 stays null and later code checks for that.
    if (!isReturn()) {
        CheckBox1 = new QCheckBox(tr("连续新增"), this);
        CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
        CheckBox1->setChecked(true);
        bottom->addWidget(CheckBox1);
    }
    bottom->addStretch(1);
    // Only tab editors that are not returns get the voucher print and design buttons.
    if (fromTab() && !isReturn()) {
        Button3 = new QPushButton(tr("单据打印"), this);
        Button3->setObjectName(QStringLiteral("Button3"));
        Button4 = new QPushButton(tr("单据设置"), this);
        Button4->setObjectName(QStringLiteral("Button4"));
        bottom->addWidget(Button3);
        bottom->addWidget(Button4);
        connect(Button3, &QPushButton::clicked, this, &RecordEditor::Button3Click);
        connect(Button4, &QPushButton::clicked, this, &RecordEditor::Button4Click);
    }
    Button1 = new QPushButton(tr("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(tr("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    bottom->addWidget(Button1);
    bottom->addWidget(Button2);
    // Covers every push button made so far, the voucher buttons included, so Enter never presses
    // one as the default.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
    }
    root->addStretch(1);
    root->addLayout(bottom);
    connect(Button1, &QPushButton::clicked, this, &RecordEditor::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Returns get a narrower window; the height is what the layout asks for.
    resize(isReturn() ? 520 : 640, sizeHint().height());
}

RecordEditor::Field *RecordEditor::field(const QString &column)
{
    // Columns compare case-insensitively and the first match wins; the result is null when the
    // variant has no such field.
    for (Field &f : m_fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QString RecordEditor::text(const QString &column) const
{
    // An absent column reads as empty text, which validate treats like an empty field.
    for (const Field &f : m_fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return fieldValue(f).toString();
    return QString();
}

QVariant RecordEditor::fieldValue(const Field &f) const
{
    // Only fields added with trimmed set lose their surrounding spaces.
    auto cut = [&f](const QString &s) { return f.trimmed ? s.trimmed() : s; };
    switch (f.type) {
    case Text:
    case ReadOnlyText:
        return cut(static_cast<QLineEdit *>(f.widget)->text());
    case Combo:
        return cut(static_cast<QComboBox *>(f.widget)->currentText());
    case Memo:
        return cut(static_cast<QPlainTextEdit *>(f.widget)->toPlainText());
    case Date:
        // Dates are written as yyyy-MM-dd text, not as date values.
        return dateText(static_cast<QDateEdit *>(f.widget)->date());
    case OptionalDate: {
        auto *d = static_cast<CheckedDateEdit *>(f.widget);
        // An unchecked optional date is written as the fixed text 1900-08-14.
        return d->isChecked() ? dateText(d->date()) : QStringLiteral("1900-08-14");
    }
    case Money:
    case Number:
        // A value the field shows as it was loaded or picked is written as it is stored.
        return static_cast<NumberEdit *>(f.widget)->exactValue();
    }
    return QVariant();
}

void RecordEditor::setFieldValue(const Field &f, const QVariant &v)
{
    // One "today" serves every date field of this load.
    const QDate today = Clock::today();
    switch (f.type) {
    case Text:
    case ReadOnlyText:
        static_cast<QLineEdit *>(f.widget)->setText(v.toString());
        break;
    case Combo:
        static_cast<QComboBox *>(f.widget)->setEditText(v.toString());
        break;
    case Memo:
        static_cast<QPlainTextEdit *>(f.widget)->setPlainText(v.toString());
        break;
    case Date: {
        const QDate d = storedDate(v);
        // A null or unparseable stored date shows today.
        static_cast<QDateEdit *>(f.widget)->setDate(d.isValid() ? d : today);
        break;
    }
    case OptionalDate:
        static_cast<CheckedDateEdit *>(f.widget)->setStoredDate(v, today);
        break;
    case Money:
    case Number:
        // A null value gives 0.
        static_cast<NumberEdit *>(f.widget)->setValue(v.toDouble());
        break;
    }
}

int RecordEditor::ShowEditor(int mode)
{
    prepare(mode);
    return exec();
}

void RecordEditor::prepare(int mode)
{
    SetEditMode(mode == 1);
    // A return always loads the current row, the loan it belongs to; the other editors load only
    // when modifying.
    LoadRecord(mode == 1 || isReturn());
}

void RecordEditor::SetEditMode(bool modify)
{
    m_modify = modify;
    QString caption;
    switch (m_variant) {
    case ChangeList:
    case ChangeTab:
        caption = tr("资产变更记录");
        break;
    case RepairList:
        caption = tr("资产维修记录");
        break;
    case RepairTab:
        caption = tr("固定资产维修记录");
        break;
    case LoanList:
        caption = tr("资产借用记录");
        break;
    case LoanTab:
        caption = tr("固定资产借用记录");
        break;
    case ReturnList:
    case ReturnTab:
        caption = tr("资产借用归还档案");
        break;
    }
    // The title is the variant's caption followed by " - 修改" or " - 新增".
    setWindowTitle(caption + (modify ? tr(" - 修改") : tr(" - 新增")));
    if (CheckBox1)
        CheckBox1->setVisible(!modify);
    // The navigator shows while modifying, and always for returns.
    DBNavigator1->setVisible(modify || isReturn());
}

void RecordEditor::fillSummary()
{
    if (!m_summary)
        return;
    if (m_variant == ReturnList) {
        // The summary starts with an empty line. Each further line is a label and the loaded
        // record's value, e.g. "  资产编号:" followed by F_ZCcode.
        QStringList lines{QString()};
        const char *const rows[][2] = {{"  资产编号:", "F_ZCcode"}, {"  资产名称:", "F_ZCname"}, {"  规格型号:", "F_spec"},
                                       {"  使用情况:", "F_useState"}, {"  详细配置:", "F_PZmem"}, {"  保 管 员:", "F_user"},
                                       {"  使用部门:", "F_useDept"}};
        for (const auto &r : rows)
            lines << tr(r[0]) + m_loaded.value(QLatin1String(r[1])).toString();
        m_summary->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (AssetRegisterView *main = AssetRegisterView::current()) {
        main->FillAssetSummary(m_summary);
    }
}

void RecordEditor::LoadRecord(bool fromCurrent)
{
    m_loaded = QSqlRecord();
    m_recordId = 0;
    // -1 marks "no asset loaded" and fillAsset sets 0 when a lookup finds nothing; validate
    // refuses both.
    m_mainId = -1;
    const bool hasRow = m_source && m_source->isOpen() && m_source->rowCount() > 0 && m_source->currentRow() >= 0;
    if (fromCurrent && hasRow) {
        m_recordId = m_source->currentValue(QStringLiteral("F_ID")).toInt();
        TdmData *dm = TdmData::instance();
        try {
            // The stored record is read by kind and F_ID. If that fails or finds nothing, the
            // list's current row is used instead.
            if (dm && dm->database())
                m_loaded = LifeRecordStore(*dm->database()).load(kind(), m_recordId);
        } catch (const DbError &e) {
            // The list's row stands in for the stored one.
            showDbError(tr("打开操作失败，请检查数据连接... "), e);
        }
        if (m_loaded.isEmpty())
            m_loaded = m_source->currentRecord();
        // A null F_mainID leaves -1.
        m_mainId = m_loaded.value(QStringLiteral("F_mainID")).isNull() ? -1
                                                                       : m_loaded.value(QStringLiteral("F_mainID")).toInt();
    }
    m_assetCode = m_loaded.value(QStringLiteral("F_ZCcode")).toString().trimmed();
    // A new return keeps the loan in m_loaded and m_recordId but starts with empty return fields;
    // a return being modified shows them.
    const bool loadFields = fromCurrent && hasRow && (!isReturn() || m_modify);
    m_loadedValues.clear();
    for (const Field &f : std::as_const(m_fields)) {
        setFieldValue(f, loadFields ? m_loaded.value(f.column) : QVariant());
        if (loadFields)
            m_loadedValues.insert(f.column, fieldValue(f));
    }
    if (CheckBox2)
        CheckBox2->setChecked(false);
    fillSummary();
}

void RecordEditor::navigate(int step)
{
    if (!m_source || !m_source->isOpen() || m_source->rowCount() == 0)
        return;
    const int row = m_source->currentRow();
    const int last = m_source->rowCount() - 1;
    // Example with ten rows and row 0 current: step 1 stays at 0, step 2 goes to 1 and step 3 goes
    // to 9. Any step above 2 goes to the last row.
    const int target = step == 0 ? 0 : step == 1 ? qMax(0, row - 1) : step == 2 ? qMin(last, row + 1) : last;
    m_source->setCurrentRow(target);
    // LoadRecord fills return fields only while m_modify is set, so m_modify is set for the load
    // and then restored.
    if (isReturn()) {
        // The return fields of the record made current.
        const bool modify = m_modify;
        m_modify = true;
        LoadRecord(true);
        m_modify = modify;
    } else {
        LoadRecord(true);
    }
}

QSqlRecord RecordEditor::lookupAsset(const QString &code) const
{
    TdmData *dm = TdmData::instance();
    if (code.isEmpty() || !dm || !dm->database())
        return QSqlRecord();
    try {
        // The lookup is given the operator's department scope; a database failure reports and
        // returns an empty record.
        return LifeRecordStore(*dm->database()).assetByCode(code, operatorScope());
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
    return QSqlRecord();
}

void RecordEditor::fillAsset(const QSqlRecord &asset)
{
    // No asset empties the asset's fields.
    m_mainId = asset.isEmpty() ? 0 : asset.value(QStringLiteral("F_mainID")).toInt();
    m_assetCode = asset.value(QStringLiteral("F_code")).toString().trimmed();
    // The GB code is not among the columns copied here.
    for (const auto &[from, to] : assetColumns(kind(), false))
        if (Field *f = field(to))
            setFieldValue(*f, asset.isEmpty() ? QVariant() : asset.value(from));
}

bool RecordEditor::pickAsset(const QString &code)
{
    const QString c = code.trimmed();
    TdmData *dm = TdmData::instance();
    // For an empty code, or without a database, nothing changes.
    if (c.isEmpty() || !dm || !dm->database())
        return false;
    const QSqlRecord asset = lookupAsset(c);
    fillAsset(asset);
    // The fields are filled or emptied either way; the result says whether an asset was found.
    return !asset.isEmpty();
}

bool RecordEditor::takeTypedCode(bool offerPicker)
{
    const QString typed = text(QStringLiteral("F_ZCcode"));
    // Nothing is looked up for an empty box, or for the code of the asset already taken (compared
    // ignoring case).
    if (typed.isEmpty() || (m_mainId > 0 && typed.compare(m_assetCode, Qt::CaseInsensitive) == 0))
        return true;
    const QSqlRecord asset = lookupAsset(typed);
    if (!asset.isEmpty()) {
        fillAsset(asset);
        return true;
    }
    // Without the picker, an unknown code leaves the fields and m_mainId as they were.
    if (!offerPicker)
        return false;
    // Part of a code: the picker lists the assets whose code begins with it.
    m_picking = true;
    // Example: typing A1 when only A100 exists finds no asset, so the picker opens listing the
    // codes that begin with A1.
    const QString chosen = TDLGassetXZ::PickAsset(this, typed, typed);
    m_picking = false;
    // A result equal to the typed text counts as cancelled.
    if (chosen.trimmed().compare(typed, Qt::CaseInsensitive) == 0)
        return false; // cancelled: the typed text stays for correcting
    return pickAsset(chosen);
}

bool RecordEditor::checkRight() const
{
    QString code;
    // Tab editors need right 201 to add and 202 to modify, and list editors need 205, 206 or 207
    // by record kind. A return from the tab needs 202 in both modes.
    if (fromTab())
        code = m_modify ? QStringLiteral("202") : QStringLiteral("201");
    else
        code = kind() == RecordKind::Changes ? QStringLiteral("205")
             : kind() == RecordKind::Repairs ? QStringLiteral("206")
                                             : QStringLiteral("207");
    if (m_variant == ReturnTab)
        code = QStringLiteral("202");
    return CommandRights::require(code.toInt());
}

bool RecordEditor::validate()
{
    if (isReturn()) {
        // A return needs only a handler name and plausible values.
        if (text(QStringLiteral("F_EmpName1")).isEmpty()) {
            ShowMess(tr("当前经手人名称不能为空！"), MsgInformation);
            field(QStringLiteral("F_EmpName1"))->widget->setFocus();
            return false;
        }
        return plausibleValues();
    }
    // Tab editors take their asset from the register, so only the values are checked.
    if (fromTab())
        return plausibleValues();
    // A code typed without Enter names its asset too.
    takeTypedCode(false);
    // Checked after the typed code had its chance to fill the name.
    if (text(QStringLiteral("F_ZCname")).isEmpty()) {
        ShowMess(tr("当前资产名称不能为空！"), MsgInformation);
        field(QStringLiteral("F_ZCname"))->widget->setFocus();
        return false;
    }
    // A record belongs to an asset: one typed by hand, or of no asset, is not saved.
    if (m_mainId <= 0) {
        ShowMess(tr("请先选择记录所属的资产！"), MsgInformation);
        field(QStringLiteral("F_ZCcode"))->widget->setFocus();
        return false;
    }
    // Only the list loan editor refuses a zero amount here.
    if (m_variant == LoanList && !(fieldValue(*field(QStringLiteral("F_amount"))).toDouble() > 0)) {
        ShowMess(tr("当前借用数量不能为0，请输入要借用的数量！"), MsgInformation);
        field(QStringLiteral("F_amount"))->widget->setFocus();
        return false;
    }
    return plausibleValues();
}

// Values that are almost certainly typing mistakes, refused or asked about as the asset card
// does: a negative amount, a date before the register's empty date (it would show as empty), a
// planned return before the loan date, a loan of more than the asset holds. A value kept as it
// was loaded is the stored one: it is not questioned again.
bool RecordEditor::plausibleValues()
{
    // A field counts as unchanged only when a loaded value exists and equals what the widget reads
    // back now.
    auto unchanged = [this](const Field &f) {
        const auto it = m_loadedValues.constFind(f.column);
        return it != m_loadedValues.constEnd() && it.value() == fieldValue(f);
    };
    auto dateOf = [](const Field &f) {
        // An unchecked optional date reads as invalid, and the date check below skips it.
        if (f.type == OptionalDate)
            return static_cast<CheckedDateEdit *>(f.widget)->checkedDate();
        return static_cast<QDateEdit *>(f.widget)->date();
    };
    auto focusDate = [](const Field &f) {
        if (f.type == OptionalDate)
            static_cast<CheckedDateEdit *>(f.widget)->dateEdit()->setFocus();
        else
            f.widget->setFocus();
    };
    for (const Field &f : std::as_const(m_fields)) {
        if (unchanged(f))
            continue;
        // Example: a quantity changed to -1 is refused with the field's caption in the message and
        // the focus on that field.
        if ((f.type == Money || f.type == Number) && fieldValue(f).toDouble() < 0) {
            ShowMess(tr("“%1”不能为负数，请重新输入！").arg(f.caption), MsgInformation);
            f.widget->setFocus();
            return false;
        }
        if ((f.type == Date || f.type == OptionalDate) && dateOf(f).isValid() && isShownEmpty(dateOf(f))) {
            ShowMess(tr("日期不能早于 1901-08-14，请重新输入！"), MsgInformation);
            focusDate(f);
            return false;
        }
    }
    // The loan checks below need the loan fields, which return editors lack.
    if (kind() != RecordKind::Loans || isReturn())
        return true;
    const Field *lent = field(QStringLiteral("F_JYdate"));
    const Field *planned = field(QStringLiteral("F_NHdate"));
    const QDate plannedDate = dateOf(*planned);
    // Refused only if one of the two dates changed; a stored pair is accepted as it was.
    if (plannedDate.isValid() && plannedDate < dateOf(*lent) && !(unchanged(*lent) && unchanged(*planned))) {
        ShowMess(tr("拟还日期不能早于借入日期，请重新输入！"), MsgInformation);
        focusDate(*planned);
        return false;
    }
    const Field *amount = field(QStringLiteral("F_amount"));
    if (unchanged(*amount))
        return true;
    // The asset the record is saved for: the register's current one for a new record from the tab.
    int mainId = m_mainId;
    if (fromTab() && !m_modify) {
        AssetRegisterView *main = AssetRegisterView::current();
        DataGrid *assets = main ? main->assetGrid() : nullptr;
        mainId = assets && assets->isOpen() && assets->currentRow() >= 0
                     ? assets->currentValue(QStringLiteral("F_mainID")).toInt()
                     : 0;
    }
    TdmData *dm = TdmData::instance();
    QSqlRecord asset;
    if (mainId > 0 && dm && dm->database()) {
        try {
            asset = LifeRecordStore(*dm->database()).assetById(mainId);
        } catch (const DbError &e) {
            // Nothing is saved on an amount that could not be checked.
            showDbError(tr("保存失败，请检测数据库连接！"), e);
            return false;
        }
    }
    if (asset.isEmpty())
        return true; // the save says that the asset is missing
    const double held = asset.value(QStringLiteral("F_amount")).toDouble();
    const double wanted = fieldValue(*amount).toDouble();
    // Example: asking to lend 5 of an asset that holds 3 asks whether to save anyway; any answer
    // but yes returns to the amount.
    if (wanted > held &&
        ShowMess(tr("借用数量 %1 大于该资产的数量 %2，确定要保存吗？")
                     .arg(formatNumber(wanted, QStringLiteral("0.####")), formatNumber(held, QStringLiteral("0.####"))),
                 MsgQuestion) != AnswerYes) {
        amount->widget->setFocus();
        return false;
    }
    return true;
}

RecordFields RecordEditor::recordFields() const
{
    RecordFields fields;
    // A return writes the loan's asset id, its return fields and F_flag 1.
    if (isReturn()) {
        fields.append({QStringLiteral("F_mainID"), m_mainId});
        for (const Field &f : m_fields)
            fields.append({f.column, fieldValue(f)});
        fields.append({QStringLiteral("F_flag"), 1});
        return fields;
    }
    if (fromTab() && m_modify) {
        // The asset's identity and its values before the change stay as they were when the
        // record was first saved: only the record's own fields are written.
        fields.append({QStringLiteral("F_mainID"), m_mainId});
    } else if (fromTab()) {
        // The asset's identity and situation: the register's current asset, as it is now.
        AssetRegisterView *main = AssetRegisterView::current();
        DataGrid *assets = main ? main->assetGrid() : nullptr;
        const bool has = assets && assets->isOpen() && assets->rowCount() > 0 && assets->currentRow() >= 0;
        // Without a current asset row, F_mainID is -1 and the copied columns are null.
        fields.append({QStringLiteral("F_mainID"), has ? assets->currentValue(QStringLiteral("F_mainID")) : QVariant(-1)});
        for (const auto &[from, to] : assetColumns(kind(), true))
            fields.append({to, has ? assets->currentValue(from) : QVariant()});
    } else {
        // List editors write m_mainId; the asset's columns are already among their fields, filled
        // by picking.
        fields.append({QStringLiteral("F_mainID"), m_mainId});
    }
    for (const Field &f : m_fields)
        fields.append({f.column, fieldValue(f)});
    // A new loan is written with F_flag 0 and F_OperFlag 1.
    if (kind() == RecordKind::Loans && !m_modify) {
        fields.append({QStringLiteral("F_flag"), 0});
        fields.append({QStringLiteral("F_OperFlag"), 1});
    }
    return fields;
}

void RecordEditor::Button1Click()
{
    // Nothing happens unless both the right and the checks pass; whichever failed has already
    // reported why.
    if (!checkRight() || !validate())
        return;
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    // A return with no loan loaded closes the window without saving.
    if (isReturn() && m_recordId <= 0) {
        accept(); // no loan to return: nothing changes
        return;
    }
    // 0 asks the store for a new record; modifying and returning write to the loaded record.
    const int id = (m_modify || isReturn()) ? m_recordId : 0;
    std::optional<AssetChange> apply;
    // CheckBox2 exists only for change records. When ticked, the after-change values go to the
    // store to be applied to the asset.
    if (CheckBox2 && CheckBox2->isChecked()) {
        AssetChange c;
        c.useState = text(QStringLiteral("F_BGuseState"));
        c.user = text(QStringLiteral("F_BGuser"));
        c.useDept = text(QStringLiteral("F_BGuseDept"));
        c.address = text(QStringLiteral("F_BGaddress"));
        c.originValue = fieldValue(*field(QStringLiteral("F_BGoriginValue"))).toDouble();
        c.amount = fieldValue(*field(QStringLiteral("F_BGamount"))).toDouble();
        apply = c;
    }
    const RecordFields fields = recordFields();
    LifeRecordStore::SaveResult result;
    try {
        if (!db || !db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        // An existing record is saved together with the version that was loaded; a new record gets
        // an empty one.
        result = LifeRecordStore(*db).save(kind(), id, fields, id > 0 ? m_loaded : QSqlRecord(), operatorScope(), apply);
    } catch (const DbError &e) {
        showDbError(tr("保存失败，请检测数据库连接！"), e);
        return;
    }
    switch (result.outcome) {
    case LifeRecordStore::Outcome::Saved:
        break;
    case LifeRecordStore::Outcome::NoAsset:
        ShowMess(tr("请先选择记录所属的资产！"), MsgInformation);
        return;
    case LifeRecordStore::Outcome::OutOfScope:
        ShowMess(tr("当前资产或变更后的使用部门不在您管理的部门范围内，不能保存！"), MsgWarning);
        return;
    case LifeRecordStore::Outcome::Vanished:
        ShowMess(tr("当前记录已被其他操作员删除，不能保存！"), MsgWarning);
        return;
    case LifeRecordStore::Outcome::Changed:
        ShowMess(tr("当前记录已被其他操作员修改，请重新打开后再修改！"), MsgWarning);
        return;
    }
    QString code, name;
    // The logged code and name come from the written fields. An edit of an existing record from a
    // tab writes neither, so they stay empty; for returns they are taken from the loaded loan
    // below.
    for (const auto &[col, value] : fields) {
        if (col == QLatin1String("F_ZCcode"))
            code = value.toString();
        else if (col == QLatin1String("F_ZCname"))
            name = value.toString();
    }
    if (isReturn()) {
        code = m_loaded.value(QStringLiteral("F_ZCcode")).toString();
        name = m_loaded.value(QStringLiteral("F_ZCname")).toString();
    }
    static const char *const kinds[] = {"变更记录", "维修记录", "借用记录"};
    const QString kindName = tr(kinds[kind() == RecordKind::Changes ? 0 : kind() == RecordKind::Repairs ? 1 : 2]);
    logRecord(isReturn() ? tr("归还") : m_modify ? tr("修改") : tr("新增"), kindName, code, name);
    // An applied change is logged against the asset as well.
    if (apply && !apply->isEmpty())
        logAsset(tr("变更"), code, name);
    // The source list is reopened through the callback with the saved id.
    afterSave(result.id);
    if (apply && !apply->isEmpty()) {
        if (AssetRegisterView *main = AssetRegisterView::current()) {
            // The changed asset stays current in the register.
            DataGrid *assets = main->assetGrid();
            // The register is reopened keeping the current asset's F_ID, or with -1 when there is
            // none.
            const int assetId = assets && assets->isOpen() && assets->currentRow() >= 0
                                    ? assets->currentValue(QStringLiteral("F_ID")).toInt()
                                    : -1;
            main->ReopenAssetList(assetId);
        }
    }
    // Modifications and returns close the window, and so do new records without continuous add.
    if (m_modify || isReturn() || !CheckBox1 || !CheckBox1->isChecked()) {
        accept();
        return;
    }
    // Continuous add: an empty window for the next record.
    SetEditMode(false);
    LoadRecord(false);
    if (m_fields.isEmpty())
        return;
    // Tab editors focus their first field and list editors the asset code.
    if (fromTab())
        m_fields.first().widget->setFocus();
    else
        field(QStringLiteral("F_ZCcode"))->widget->setFocus();
}

void RecordEditor::afterSave(int id)
{
    // A null callback means there is no list to reopen.
    if (m_reopen)
        m_reopen(id);
}

QList<QPair<QString, QString>> RecordEditor::voucherTexts() const
{
    QList<QPair<QString, QString>> t;
    // Names and values are paired in the order they are added.
    auto add = [&t](const char *name, const QString &value) { t << qMakePair(QLatin1String(name), value); };
    // Money is formatted anew from the field's value; a column the variant lacks gives empty text.
    auto money = [this](const QString &column) {
        for (const Field &f : m_fields)
            if (f.column == column)
                return formatNumber(fieldValue(f).toDouble(), QStringLiteral("￥,0.##;-￥,0.##"));
        return QString();
    };
    // Quantities are taken as the field shows them, so the voucher matches the window.
    auto number = [this](const QString &column) {
        for (const Field &f : m_fields)
            if (f.column == column)
                return static_cast<NumberEdit *>(f.widget)->text();
        return QString();
    };
    switch (kind()) {
    case RecordKind::Changes:
        add("memBGDate", text(QStringLiteral("F_BGdate")));
        add("memBGuseState", text(QStringLiteral("F_BGuseState")));
        add("memBGuser", text(QStringLiteral("F_BGuser")));
        add("memBGuseDept", text(QStringLiteral("F_BGuseDept")));
        add("memBGaddress", text(QStringLiteral("F_BGaddress")));
        add("memBGoriginValue", money(QStringLiteral("F_BGoriginValue")));
        add("memBGamount", number(QStringLiteral("F_BGamount")));
        add("memBGmem", text(QStringLiteral("F_BGmem")));
        // A saved change keeps the asset as it was before the change; the voucher's "原…"
        // fields show that, not the asset as it stands (which an applied change has moved on).
        if (m_modify && m_source && m_source->isOpen() && m_source->currentRow() >= 0) {
            auto before = [this](const char *column) { return m_source->currentValue(QLatin1String(column)); };
            add("val_F_useState", before("F_useState").toString());
            add("val_F_user", before("F_user").toString());
            add("val_F_useDept", before("F_useDept").toString());
            add("val_F_Address", before("F_Address").toString());
            add("val_F_OriginValue", formatNumber(before("F_OriginValue").toDouble(), QStringLiteral(",0.00")));
            add("val_F_amount", formatNumber(before("F_amount").toDouble(), QStringLiteral("0.##")));
        }
        break;
    case RecordKind::Repairs:
        add("memSendDate", text(QStringLiteral("F_SendDate")));
        add("memMemo1", text(QStringLiteral("F_memo1")));
        add("memWXdate", text(QStringLiteral("F_WXdate")));
        add("memWXprice", money(QStringLiteral("F_WXprice")));
        // These four texts are trimmed here before they go to the voucher.
        add("memMemo2", text(QStringLiteral("F_memo2")).trimmed());
        add("memMemo3", text(QStringLiteral("F_memo3")).trimmed());
        add("memSTemp", text(QStringLiteral("F_STemp")).trimmed());
        add("memPZemp", text(QStringLiteral("F_PZemp")).trimmed());
        break;
    // Every other kind is a loan.
    default:
        add("memJYname", text(QStringLiteral("F_JYname")));
        add("memJYdept", text(QStringLiteral("F_JYdept")));
        add("memamount", number(QStringLiteral("F_amount")));
        break;
    }
    return t;
}

void RecordEditor::Button3Click()
{
    AssetRegisterView *main = AssetRegisterView::current();
    DataGrid *assets = main ? main->assetGrid() : nullptr;
    // Printing needs the register with at least one asset; the asset list is bound as the report's
    // data.
    if (!assets || !assets->isOpen() || assets->rowCount() == 0)
        return;
    static const char *const templates[] = {"frAssetBG.xml", "frAssetWX.xml", "frAssetJY.xml"};
    AssetReportRequest request;
    request.templateName = QLatin1String(templates[kind() == RecordKind::Changes ? 0 : kind() == RecordKind::Repairs ? 1 : 2]);
    request.texts = voucherTexts();
    request.data = assets;
    AssetReportHook::run(this, request);
}

void RecordEditor::Button4Click()
{
    AssetRegisterView *main = AssetRegisterView::current();
    DataGrid *assets = main ? main->assetGrid() : nullptr;
    if (!assets || !assets->isOpen() || assets->rowCount() == 0)
        return;
    static const char *const templates[] = {"frAssetBG.xml", "frAssetWX.xml", "frAssetJY.xml"};
    AssetReportRequest request;
    request.templateName = QLatin1String(templates[kind() == RecordKind::Changes ? 0 : kind() == RecordKind::Repairs ? 1 : 2]);
    // The designer gets the same template and data, but no texts.
    request.design = true;
    request.data = assets;
    AssetReportHook::run(this, request);
}

bool RunRecordTabCommand(QWidget *parent, RecordKind kind, int command)
{
    AssetRegisterView *main = AssetRegisterView::current();
    // Only the three record kinds have tab editors; false tells the caller the command was not
    // handled.
    if (!main || (kind != RecordKind::Changes && kind != RecordKind::Repairs && kind != RecordKind::Loans))
        return false;
    // The kind's value doubles as the register's tab index.
    const int tab = int(kind);
    DataGrid *grid = main->recordGrid(tab);
    auto reopen = [main, tab](int id) {
        main->ReopenRecordQuery(tab);
        DataGrid *g = main->recordGrid(tab);
        // Example: after record 42 is saved, the reopened tab makes the row with F_ID 42 current.
        // With id 0, or when 42 is no longer listed, the last row becomes current.
        if (g && g->isOpen() && g->rowCount() > 0 && (id <= 0 || g->locate(QStringLiteral("F_ID"), id) < 0))
            g->setCurrentRow(g->rowCount() - 1);
    };
    std::unique_ptr<RecordEditor> edit;
    // Command 902 opens in modify mode and any other command in new mode.
    int mode = command == 902 ? 1 : 0;
    if (command == 909) {
        if (kind != RecordKind::Loans || !grid || !grid->isOpen() || grid->rowCount() == 0)
            return true;
        const int flag = grid->currentValue(QStringLiteral("F_flag")).toInt();
        // The loan row's F_flag picks the return mode: 0 opens a new return and 1 modifies the
        // existing one. Any other value opens nothing but still counts as handled.
        if (flag != 0 && flag != 1)
            return true;
        mode = flag;
        edit = std::make_unique<TfrmAssetGHedit1>(grid, reopen, parent);
    } else if (kind == RecordKind::Changes) {
        edit = std::make_unique<TfrmAssetBGedit1>(grid, reopen, parent);
    } else if (kind == RecordKind::Repairs) {
        edit = std::make_unique<TfrmAssetWXedit1>(grid, reopen, parent);
    } else {
        edit = std::make_unique<TfrmAssetJYedit1>(grid, reopen, parent);
    }
    DispFormPos(edit.get(), 1);
    // The editor is modal and is destroyed when this function returns.
    edit->ShowEditor(mode);
    return true;
}

} // namespace toreval
