/*
 * Edits one accessory row of the register's current asset: code, name, spec, unit, origin, unit
 * price, quantity, total and a note, above a read-only asset summary. The constructor builds the
 * form and loads a blank record. LoadRecord copies m_loaded into the controls and input() reads
 * them back. The base window's save path calls validate before addRecord or updateRecord, and
 * names the row through logKind and logName. Editing price or quantity recomputes the total, and
 * the unit box refills its list from the code table whenever it takes focus.
 */
#include "TfrmSETrecEdit.h"

#include "db/Database.h"
#include "ui/common/DeptBox.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/records/NumberEdit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace toreval {

TfrmSETrecEdit::TfrmSETrecEdit(QWidget *parent)
    : AttachmentEditWindow(1, "设备附件 - 新增", "设备附件 - 修改", parent)
{
    setObjectName(QStringLiteral("frmSETrecEdit"));
    auto *box = new QGroupBox(tr("配件信息"), this);
    auto *g = new QGridLayout(box);
    auto label = [box](const char *text) {
        auto *l = new QLabel(tr(text), box);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto line = [box](const char *name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    // Price, quantity and total all keep four decimals.
    auto number = [box](const char *name, int decimals) {
        auto *e = new NumberEdit(box);
        e->setObjectName(QLatin1String(name));
        e->setDecimals(decimals);
        return e;
    };
    edtCode = line("edtCode");
    edtCode->setMaxLength(50);
    edtName = line("edtName");
    edtName->setMaxLength(255);
    edtSpec = line("edtSpec");
    edtSpec->setMaxLength(255);
    cbbUnit = new QComboBox(box);
    cbbUnit->setObjectName(QStringLiteral("cbbUnit"));
    cbbUnit->setEditable(true);
    // The filter lets eventFilter refill the unit list on focus-in; the box stays editable so a
    // unit not yet listed can be typed.
    cbbUnit->installEventFilter(this);
    edtAddress = line("edtAddress");
    edtAddress->setMaxLength(255);
    cePrice = number("cePrice", 4);
    rceAmount = number("rceAmount", 4);
    ceTotalPrice = number("ceTotalPrice", 4);
    memo1 = new QPlainTextEdit(box);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setTabChangesFocus(true);
    memo1->setFixedHeight(60);
    // Parented to the window, it is placed in the asset summary box and handed to finishLayout.
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));

    g->addWidget(label("配件编号："), 0, 0);
    g->addWidget(edtCode, 0, 1);
    g->addWidget(label("配件名称："), 0, 2);
    g->addWidget(edtName, 0, 3);
    g->addWidget(label("型号规格："), 1, 0);
    g->addWidget(edtSpec, 1, 1);
    g->addWidget(label("计量单位："), 1, 2);
    g->addWidget(cbbUnit, 1, 3);
    g->addWidget(label("产    地："), 2, 0);
    g->addWidget(edtAddress, 2, 1);
    g->addWidget(label("单    价："), 2, 2);
    g->addWidget(cePrice, 2, 3);
    g->addWidget(label("数    量："), 3, 0);
    g->addWidget(rceAmount, 3, 1);
    g->addWidget(label("应收金额："), 3, 2);
    g->addWidget(ceTotalPrice, 3, 3);
    g->addWidget(label("备    注："), 4, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(memo1, 4, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto *summaryBox = new QGroupBox(tr("资产信息"), this);
    auto *sv = new QVBoxLayout(summaryBox);
    sv->addWidget(Memo2);
    formLayout()->addWidget(box);
    formLayout()->addWidget(summaryBox, 1);
    finishLayout(Memo2);
    // The total follows quantity and price; a total typed afterwards stays.
    connect(cePrice, &NumberEdit::valueChanged, this, &TfrmSETrecEdit::recomputeTotal);
    connect(rceAmount, &NumberEdit::valueChanged, this, &TfrmSETrecEdit::recomputeTotal);
    resize(600, 480);
    // A freshly built window already shows a blank record, before ShowEditor picks a mode.
    LoadRecord(false);
}

void TfrmSETrecEdit::Execute(QWidget *parent, int mode)
{
    TfrmSETrecEdit window(parent);
    DispFormPos(&window, 1);
    window.ShowEditor(mode);
}

void TfrmSETrecEdit::recomputeTotal()
{
    // Works on exact values, e.g. quantity 2.5 at unit price 4 gives a total of 10.
    ceTotalPrice->setValue(rceAmount->exactValue() * cePrice->exactValue());
}

// A negative quantity, unit price or total is a typing mistake, refused as the asset card
// refuses it; a value kept as it was loaded is not questioned again.
bool TfrmSETrecEdit::validate()
{
    // Checked in this order: the first negative field found takes the focus and stops the save.
    const struct
    {
        NumberEdit *box;
        const char *caption;
        double loaded;
    } numbers[] = {{cePrice, "单价", m_loaded.price},
                   {rceAmount, "数量", m_loaded.amount},
                   {ceTotalPrice, "应收金额", m_loaded.totalPrice}};
    for (const auto &n : numbers) {
        const double value = n.box->exactValue();
        // In modify mode a negative value still equal to the stored one passes. An accessory
        // stored with quantity -1 saves while it shows -1, but changing it to -2 is refused; in
        // new mode every negative value is refused.
        if (value < 0 && !(isModify() && value == n.loaded)) {
            ShowMess(tr("“%1”不能为负数，请重新输入！").arg(tr(n.caption)), MsgInformation);
            n.box->setFocus();
            return false;
        }
    }
    return true;
}

bool TfrmSETrecEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Refills only the unit box, and only while a database is open; every event still reaches the
    // base filter.
    if (watched == cbbUnit && event->type() == QEvent::FocusIn && dmData && dmData->database())
        fillCodeListBox(cbbUnit, QStringLiteral("unit"));
    return AttachmentEditWindow::eventFilter(watched, event);
}

void TfrmSETrecEdit::LoadRecord(bool fromCurrent)
{
    // Reset first, so a missing stored row leaves the form blank rather than showing the last
    // accessory.
    m_loaded = AccessoryRecord();
    loadCurrent(fromCurrent, [this](AttachmentStore &store) {
        if (const auto r = store.accessory(m_currentId))
            m_loaded = *r;
    });
    const AccessoryRecord &r = m_loaded;
    edtCode->setText(r.code);
    edtName->setText(r.name);
    edtSpec->setText(r.spec);
    cbbUnit->setEditText(r.unit);
    edtAddress->setText(r.address);
    cePrice->setValue(r.price);
    rceAmount->setValue(r.amount);
    // Set after price and quantity, whose changes may recompute the total, so the stored total is
    // what stays shown.
    ceTotalPrice->setValue(r.totalPrice);
    memo1->setPlainText(r.memo1);
    const LoginState &ls = LoginState::instance();
    // The quantity takes the display format held in the login state.
    rceAmount->setDisplayFormat(ls.QtyFormat);
    fillSummary();
}

AccessoryRecord TfrmSETrecEdit::input() const
{
    AccessoryRecord r;
    r.code = edtCode->text().trimmed();
    r.name = edtName->text().trimmed();
    r.spec = edtSpec->text().trimmed();
    r.unit = cbbUnit->currentText().trimmed();
    r.address = edtAddress->text().trimmed();
    // Values shown as they were loaded are written as they are stored.
    r.price = cePrice->exactValue();
    r.amount = rceAmount->exactValue();
    r.totalPrice = ceTotalPrice->exactValue();
    r.memo1 = memo1->toPlainText(); // untrimmed
    return r;
}

int TfrmSETrecEdit::addRecord(AttachmentStore &store, int mainId)
{
    return store.addAccessory(mainId, input());
}

AttachmentStore::Outcome TfrmSETrecEdit::updateRecord(AttachmentStore &store)
{
    // The store receives both the record as loaded and the one now typed.
    return store.updateAccessory(m_currentId, m_loaded, input());
}

QWidget *TfrmSETrecEdit::firstControl() const
{
    return edtCode;
}

QString TfrmSETrecEdit::logKind() const
{
    return tr("配件");
}

QString TfrmSETrecEdit::logName() const
{
    return edtName->text().trimmed();
}

} // namespace toreval
