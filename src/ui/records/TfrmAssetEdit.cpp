/*
 * Implements the asset card dialog used for new, copy and modify. buildForm creates the fields,
 * LoadRecord fills them from a stored row or blanks them, and Button1Click validates the input
 * before save writes every field through AssetStore. m_loaded holds the row as read, m_loadedShown
 * holds what the number fields showed of it, and m_loadedForm is a form snapshot that Esc compares
 * against before discarding edits; every load path resets all three. PrepareEditor must run before
 * exec so that mode, title and record agree. The list boxes refill their lists whenever they take
 * focus, through eventFilter.
 */
#include "TfrmAssetEdit.h"
#include "ui/common/DbErrorMessage.h"

#include "CheckedDateEdit.h"
#include "EditBottomBar.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/FormSnapshot.h"
#include "NumberEdit.h"
#include "core/Clock.h"
#include "core/EmptyDate.h"
#include "db/AssetStore.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DeptBox.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TFrmTreeCodeMan.h"
#include "ui/common/EnterKeyNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {


// Every checkable date that is written goes through this one conversion to the stored date form.
QString dateParam(const QDate &d)
{
    return storageDate(d);
}

// Largest number of characters a text column of t_Assets takes; 0 when unknown.
int columnSize(const char *column)
{
    // Looks up t_Assets in the schema and compares column names ignoring case, so "F_code" finds
    // F_Code. It returns 0 when the table or column is absent, and callers treat 0 as no limit.
    if (const TableDef *def = Schema::table(QStringLiteral("t_Assets"))) {
        for (const ColumnDef &c : def->columns) {
            if (c.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return c.size;
        }
    }
    return 0;
}

QColor cyan()
{
    return QColor(0, 255, 255);
}

// Sets the Base and Button colours to cyan and enables background filling, so the computed field
// is visibly set apart from the editable ones.
void paintReadOnly(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, cyan());
    p.setColor(QPalette::Button, cyan());
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// Builds the form, then shows a blank card in new mode so the dialog is usable even before
// PrepareEditor runs.
TfrmAssetEdit::TfrmAssetEdit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAssetEdit"));
    setWindowTitle(tr("固定资产资料 - 新增"));
    buildForm();
    new EnterKeyNavigator(this);

    // Ctrl+S clicks OK only while that button is enabled and visible, so the shortcut can never
    // save in a state where the user could not.
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setObjectName(QStringLiteral("scSave"));
    connect(save, &QShortcut::activated, this, [this] {
        if (Button1->isEnabled() && Button1->isVisible())
            Button1->click();
    });
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setObjectName(QStringLiteral("scCancel"));
    // Esc goes through the same cancel button, but first compares the form with m_loadedForm so
    // that unsaved typing is not lost silently.
    connect(cancel, &QShortcut::activated, this, [this] {
        if (!Button2->isEnabled() || !Button2->isVisible())
            return;
        // Typed data is thrown away only when the user says so.
        if (FormSnapshot(this) != m_loadedForm
            && ShowMess(tr("资料已修改，确定要放弃所做的修改吗？"), MsgQuestion) != AnswerYes)
            return;
        Button2->click();
    });
    LoadRecord(0);
    SetEditMode(false);
}

// Creates every field in tab order, lays them out as label and field pairs, and wires the
// recalculation chain and the bottom bar.
void TfrmAssetEdit::buildForm()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 8);
    root->setSpacing(8);
    // The two field groups scroll when the screen is lower than the card; the buttons below
    // them always show.
    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);

    auto *main = new QGroupBox(tr("资产信息"), this);
    main->setObjectName(QStringLiteral("GroupBox1"));
    auto *g = new QGridLayout(main);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnMinimumWidth(2, 90);

    auto label = [this](const QString &text, const char *name = nullptr) {
        auto *l = new QLabel(text, this);
        if (name)
            l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Caps the input length at the column size when it is known, and sets the imeChinese flag for
    // fields meant for Chinese text.
    auto lineEdit = [this](const char *name, const char *column, bool chinese = false) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (column && columnSize(column) > 0)
            e->setMaxLength(columnSize(column));
        e->setProperty("imeChinese", chinese);
        return e;
    };
    // These combos install the dialog as their event filter, so eventFilter can refill their lists
    // on focus. They are editable but never insert typed text.
    auto combo = [this](const char *name, const char *column) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        if (columnSize(column) > 0)
            c->lineEdit()->setMaxLength(columnSize(column));
        c->installEventFilter(this);
        return c;
    };
    // Money fields keep four decimals. Their display formats are set later in applyOpening.
    auto money = [this](const char *name) {
        auto *e = new NumberEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setDecimals(4);
        return e;
    };

    // Created in tab order.
    edtcode = lineEdit("edtcode", "F_code");
    edtName = lineEdit("edtName", "F_name", true);
    edtGBcode = lineEdit("edtGBcode", "F_GBcode");
    edtspec = lineEdit("edtspec", "F_spec");
    // The category edit has no column, so it has no length cap here. checkLengths limits it
    // against F_type at save.
    edttype = lineEdit("edttype", nullptr);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("..."));
    SpeedButton3->setToolTip(tr("选择资产类别"));
    // NoFocus keeps the picker button out of the tab order.
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    dtpBuildDate = new CheckedDateEdit(this);
    dtpBuildDate->setObjectName(QStringLiteral("dtpBuildDate"));
    edtFactory = lineEdit("edtFactory", "F_factory", true);
    edtAddress = lineEdit("edtAddress", "F_Address", true);
    cbbUser = combo("cbbUser", "F_user");
    cbbUseDept = combo("cbbUseDept", "F_useDept");
    cbbUseState = combo("cbbUseState", "F_useState");
    rceAmount = new NumberEdit(this);
    rceAmount->setObjectName(QStringLiteral("rceAmount"));
    rceAmount->setDecimals(4);
    cePrice = money("cePrice");
    cbbUnit = combo("cbbUnit", "F_unit");
    cbbUnit->setMinimumWidth(70);
    cbbUnit->setMaximumWidth(90);
    ceOriginValue = money("ceOriginValue");
    rceRate = new QSpinBox(this);
    rceRate->setObjectName(QStringLiteral("rceRate"));
    rceRate->setRange(0, 100);
    rceRate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ceEndValue = money("ceEndValue");
    // The residual value is only computed by recomputeEndValue, never typed.
    ceEndValue->setReadOnly(true);
    ceEndValue->setFocusPolicy(Qt::NoFocus);
    paintReadOnly(ceEndValue);
    cbbAddtype = combo("cbbAddtype", "F_addtype");
    dtpBegDate = new CheckedDateEdit(this);
    dtpBegDate->setObjectName(QStringLiteral("dtpBegDate"));
    dtpBegDate->checkBox()->hide(); // always written
    // With its check box hidden, focus is forwarded to the date editor itself.
    dtpBegDate->setFocusProxy(dtpBegDate->dateEdit());
    cbbMethod = new QComboBox(this);
    cbbMethod->setObjectName(QStringLiteral("cbbMethod"));
    cbbMethod->setEditable(true);
    cbbMethod->setInsertPolicy(QComboBox::NoInsert);
    // The method box is built without the combo helper, so it has no event filter and its list
    // stays the fixed set added below.
    cbbMethod->lineEdit()->setMaxLength(columnSize("F_Method"));
    // These four entries are the methods that plausibleValues accepts without asking.
    cbbMethod->addItems({tr("不计提折旧"), tr("平均年限法"), tr("年数总和法"), tr("双倍余额递减法")});
    rceUseYears = new QSpinBox(this);
    rceUseYears->setObjectName(QStringLiteral("rceUseYears"));
    rceUseYears->setRange(0, 100);
    rceUseYears->setGroupSeparatorShown(true); // ",0"
    rceUseYears->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setProperty("imeChinese", true);
    Memo1->setTabChangesFocus(true);
    memo2 = new QPlainTextEdit(this);
    memo2->setObjectName(QStringLiteral("memo2"));
    memo2->setTabChangesFocus(true);
    cbDelFlag = new QCheckBox(tr("报废否"), this);
    cbDelFlag->setObjectName(QStringLiteral("cbDelFlag"));
    cbDelFlag->setFocusPolicy(Qt::ClickFocus);
    // Each memo is fixed at three text lines plus 12 pixels of padding.
    for (QPlainTextEdit *m : {Memo1, memo2}) {
        const int line = m->fontMetrics().lineSpacing();
        m->setFixedHeight(line * 3 + 12);
    }

    auto *typeBox = new QHBoxLayout;
    typeBox->setSpacing(2);
    typeBox->addWidget(edttype, 1);
    typeBox->addWidget(SpeedButton3);
    auto *priceBox = new QHBoxLayout;
    priceBox->setSpacing(4);
    priceBox->addWidget(cePrice, 1);
    priceBox->addWidget(cbbUnit);

    int r = 0;
    // Places a caption at grid column col*2 and its field or layout at col*2+1. Each row takes two
    // pairs, and the second pair advances the row counter.
    auto pair = [&](int row, int col, const QString &text, QWidget *w, QLayout *l = nullptr) {
        g->addWidget(label(text), row, col * 2);
        if (l)
            g->addLayout(l, row, col * 2 + 1);
        else
            g->addWidget(w, row, col * 2 + 1);
    };
    pair(r, 0, tr("资产编码："), edtcode);
    pair(r++, 1, tr("资产名称："), edtName);
    pair(r, 0, tr("国标编码："), edtGBcode);
    pair(r++, 1, tr("规格型号："), edtspec);
    pair(r, 0, tr("类    别："), nullptr, typeBox);
    pair(r++, 1, tr("出厂日期："), dtpBuildDate);
    pair(r, 0, tr("制造厂家："), edtFactory);
    pair(r++, 1, tr("存放地点："), edtAddress);
    pair(r, 0, tr("保管人员："), cbbUser);
    pair(r++, 1, tr("使用部门："), cbbUseDept);
    pair(r, 0, tr("使用情况："), cbbUseState);
    pair(r++, 1, tr("数    量："), rceAmount);
    pair(r, 0, tr("单    价："), nullptr, priceBox);
    pair(r++, 1, tr("原    值："), ceOriginValue);
    pair(r, 0, tr("残值率(%)"), rceRate);
    pair(r++, 1, tr("残    值："), ceEndValue);
    pair(r, 0, tr("增加方式："), cbbAddtype);
    pair(r++, 1, tr("入帐日期："), dtpBegDate);
    pair(r, 0, tr("折旧方法："), cbbMethod);
    pair(r++, 1, tr("预计使用年限："), rceUseYears);
    // The memo rows span columns 1 to 3, and their labels align to the top.
    g->addWidget(label(tr("详细配置：")), r, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(Memo1, r++, 1, 1, 3);
    g->addWidget(label(tr("备注信息：")), r, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(memo2, r++, 1, 1, 3);
    g->addWidget(cbDelFlag, r++, 1);
    bodyLayout->addWidget(main);

    // The twelve user-defined fields; their captions come from the options.
    auto *custom = new QGroupBox(tr("自定义项"), this);
    custom->setObjectName(QStringLiteral("GroupBox2"));
    auto *cg = new QGridLayout(custom);
    cg->setHorizontalSpacing(8);
    cg->setVerticalSpacing(6);
    for (int c : {1, 3, 5})
        cg->setColumnStretch(c, 1);
    auto customLabel = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The six text fields fill two rows of three. For example, i = 4 lands in row 1, at columns 2
    // and 3.
    for (int i = 0; i < 6; ++i) {
        lblZF[i] = customLabel(QStringLiteral("lblZF%1").arg(i + 1));
        // All six text fields take their length cap from F_ZF1.
        edtZF[i] = lineEdit(nullptr, "F_ZF1");
        edtZF[i]->setObjectName(QStringLiteral("edtZF%1").arg(i + 1));
        cg->addWidget(lblZF[i], i / 3, (i % 3) * 2);
        cg->addWidget(edtZF[i], i / 3, (i % 3) * 2 + 1);
    }
    // The three numbers fill row 2 and the three dates fill row 3.
    for (int i = 0; i < 3; ++i) {
        lblSZ[i] = customLabel(QStringLiteral("lblSZ%1").arg(i + 1));
        rceSZ[i] = new NumberEdit(this);
        rceSZ[i]->setObjectName(QStringLiteral("rceSZ%1").arg(i + 1));
        rceSZ[i]->setDecimals(4);
        cg->addWidget(lblSZ[i], 2, i * 2);
        cg->addWidget(rceSZ[i], 2, i * 2 + 1);
    }
    for (int i = 0; i < 3; ++i) {
        lblRQ[i] = customLabel(QStringLiteral("lblRQ%1").arg(i + 1));
        dtpRQ[i] = new CheckedDateEdit(this);
        dtpRQ[i]->setObjectName(QStringLiteral("dtpRQ%1").arg(i + 1));
        // Not tab stops.
        dtpRQ[i]->checkBox()->setFocusPolicy(Qt::ClickFocus);
        // Both parts of each custom date take focus only by click, so tabbing skips them.
        dtpRQ[i]->dateEdit()->setFocusPolicy(Qt::ClickFocus);
        cg->addWidget(lblRQ[i], 3, i * 2);
        cg->addWidget(dtpRQ[i], 3, i * 2 + 1);
    }
    bodyLayout->addWidget(custom);
    // A stretch of 1 gives the scroll area all spare height, so the buttons keep their size.
    root->addWidget(new FittingScrollArea(body, this), 1);

    // Bottom bar.
    const EditBottomBar bottom = buildEditBottomBar(this, [this](int step) { navigate(step); });
    // The navigator callback goes to navigate, which only acts in modify mode.
    CheckBox1 = bottom.continuousAdd;
    DBNavigator1 = bottom.navigator;
    Button1 = bottom.ok;
    Button2 = bottom.cancel;
    root->addLayout(bottom.layout);

    connect(Button1, &QPushButton::clicked, this, &TfrmAssetEdit::Button1Click);
    // Cancel rejects directly. Only the Esc path asks about unsaved changes.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] {
        edttype->setText(TFrmTreeCodeMan::PickCategory(this, edttype->text()));
    });
    // A change in amount or price recomputes the original value, and that change in turn
    // recomputes the residual value. For example, 2 × 150 gives 300, and a rate of 5 then gives
    // 15.
    connect(rceAmount, &NumberEdit::valueChanged, this, &TfrmAssetEdit::recomputeOriginValue);
    connect(cePrice, &NumberEdit::valueChanged, this, &TfrmAssetEdit::recomputeOriginValue);
    connect(ceOriginValue, &NumberEdit::valueChanged, this, &TfrmAssetEdit::recomputeEndValue);
    connect(rceRate, &QSpinBox::valueChanged, this, &TfrmAssetEdit::recomputeEndValue);

    // The card is at least 720 wide, at whatever height its contents need.
    resize(sizeHint().expandedTo(QSize(720, 0)));
}

// ---------------------------------------------------------------- entry points

void TfrmAssetEdit::Execute(QWidget *parent, int mode, int assetId,
                            const std::function<void(TfrmAssetEdit &)> &prepare)
{
    // The card lives on the stack. The prepare hook runs before placement and before ShowEditor,
    // so it can switch on picker mode or set up the card first.
    TfrmAssetEdit card(parent);
    if (prepare)
        prepare(card);
    DispFormPos(&card, 1);
    card.ShowEditor(mode, assetId);
}

int TfrmAssetEdit::ShowEditor(int mode, int assetId)
{
    PrepareEditor(mode, assetId);
    return exec();
}

void TfrmAssetEdit::PrepareEditor(int mode, int assetId)
{
    // Any mode other than modify or copy is treated as new.
    m_mode = (mode == ModifyMode || mode == CopyMode) ? mode : NewMode;
    SetEditMode(m_mode == ModifyMode);
    // Copy loads the source row and then drops its id, the loaded row and the shown values, so
    // save inserts a new asset. New loads id 0 and gets a blank card.
    LoadRecord(m_mode != NewMode ? assetId : 0);
    if (m_mode != ModifyMode) {
        m_currentId = 0;
        m_loaded = QSqlRecord();
        m_loadedShown.clear();
    }
    applyOpening();
    // The snapshot is taken after applyOpening has filled the lists, so Esc only compares against
    // what the user actually changed.
    m_loadedForm = FormSnapshot(this);
}

void TfrmAssetEdit::SetEditMode(bool modify)
{
    m_modify = modify;
    // Continuous add is offered only in new mode, and never in picker mode.
    CheckBox1->setVisible(!m_modify && !m_picker);
    DBNavigator1->setVisible(m_modify);
    setWindowTitle(m_modify ? tr("固定资产资料 - 修改") : tr("固定资产资料 - 新增"));
}

// Picker mode hides continuous add and the navigator and starts blank. After saving, Button1Click
// accepts without emitting assetSaved.
void TfrmAssetEdit::SetPickerMode()
{
    m_picker = true;
    CheckBox1->setVisible(false);
    DBNavigator1->setVisible(false);
    LoadRecord(0);
    m_loadedForm = FormSnapshot(this);
}

// Opening: departments by the operator's scope, the custom captions, the
// display formats and the input method.
void TfrmAssetEdit::applyOpening()
{
    // The option values fill the captions: indexes 1 to 6 label the text fields, 7 to 9 the
    // numbers and 10 to 12 the dates.
    applyDeptScope();
    const LoginState &ls = LoginState::instance();
    for (int i = 0; i < 6; ++i)
        lblZF[i]->setText(ls.optionValue(i + 1) + tr("："));
    for (int i = 0; i < 3; ++i)
        lblSZ[i]->setText(ls.optionValue(i + 7) + tr("："));
    for (int i = 0; i < 3; ++i)
        lblRQ[i]->setText(ls.optionValue(i + 10) + tr("："));
    rceAmount->setDisplayFormat(ls.QtyFormat);
    cePrice->setDisplayFormat(ls.PriceFormat);
    ceOriginValue->setDisplayFormat(ls.AmountFormat);
    ceEndValue->setDisplayFormat(ls.AmountFormat);
    for (NumberEdit *e : rceSZ)
        e->setDisplayFormat(ls.QtyFormat);
    ApplyImeName(this);
}

void TfrmAssetEdit::applyDeptScope()
{
    const LoginState &ls = LoginState::instance();
    TdmData *dm = TdmData::instance();
    // Under OwnDept the box is filled from the scope directly. Otherwise the list is refilled
    // while the typed text is kept, and the first entry is chosen only when the text is blank.
    if (ls.DeptScope == DeptScope::OwnDept) {
        fillDeptBoxByScope(cbbUseDept);
        return;
    }
    if (!dm || !dm->database())
        return;
    const QString text = cbbUseDept->currentText();
    refillList(cbbUseDept);
    if (text.trimmed().isEmpty() && cbbUseDept->count() > 0)
        cbbUseDept->setCurrentIndex(0);
}

// Entering a list box refills its list; the typed text stays.
void TfrmAssetEdit::refillList(QComboBox *box)
{
    TdmData *dm = TdmData::instance();
    // A disabled box, or a missing database, leaves the list untouched.
    if (!dm || !dm->database() || !box->isEnabled())
        return;
    QString type;
    if (box == cbbUseState)
        type = QStringLiteral("usestate");
    else if (box == cbbUser)
        type = QStringLiteral("user");
    else if (box == cbbAddtype)
        type = QStringLiteral("addtype");
    else if (box == cbbUnit)
        type = QStringLiteral("unit");
    else if (box == cbbUseDept)
        type = QStringLiteral("usedept");
    else
        return;
    if (box == cbbUseDept) {
        // The permitted departments only, every time the box is entered.
        fillDeptBoxByScope(box, true, true);
        return;
    }
    fillCodeListBox(box, type);
}

bool TfrmAssetEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Focus that returns from a box's own drop-down does not trigger a refill. Any other focus on
    // one of the five boxes does.
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        for (QComboBox *box : {cbbUser, cbbUseDept, cbbUseState, cbbUnit, cbbAddtype}) {
            if (watched == box) {
                refillList(box);
                break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- loading

void TfrmAssetEdit::setDept(const QString &dept)
{
    // Does nothing when the box is disabled. For an editable box it sets the text; otherwise
    // findText gives -1 for an unknown name, and that clears the selection.
    if (!cbbUseDept->isEnabled())
        return; // the operator's own department, fixed
    if (cbbUseDept->isEditable())
        cbbUseDept->setEditText(dept);
    else
        cbbUseDept->setCurrentIndex(cbbUseDept->findText(dept));
}

// Reads the row for assetId, or blanks the card when the id is 0 or the read fails, and resets
// m_loaded and m_loadedShown to match.
void TfrmAssetEdit::LoadRecord(int assetId)
{
    const QDate today = Clock::today();
    // The row as it is stored now (another workstation may have changed it).
    QSqlRecord rec;
    TdmData *dm = TdmData::instance();
    if (assetId > 0 && dm && dm->database()) {
        // After a read error the record stays empty and the card is blank. save then refuses a
        // modify, because m_loaded is empty.
        try {
            rec = AssetStore(*dm->database()).load(assetId);
        } catch (const DbError &e) {
            showDbError(tr("打开操作失败，请检查数据连接... "), e);
        }
    }
    m_loaded = rec;
    m_loadedShown.clear();
    // A blank card starts with 3 service years, zero numbers, and every date set to today but
    // unticked, except the start date.
    if (rec.isEmpty()) {
        for (QLineEdit *e : {edtcode, edtName, edtGBcode, edtspec, edttype, edtFactory, edtAddress})
            e->clear();
        for (QLineEdit *e : edtZF)
            e->clear();
        for (QComboBox *c : {cbbUser, cbbUseState, cbbUnit, cbbAddtype})
            c->setEditText(QString());
        // A new asset depreciates by the straight-line method unless another is chosen (the
        // card asks for a service life, so an asset without a method is a slip).
        cbbMethod->setEditText(tr("平均年限法"));
        setDept(QString());
        Memo1->clear();
        memo2->clear();
        rceAmount->setValue(0);
        cePrice->setValue(0);
        ceOriginValue->setValue(0);
        rceRate->setValue(0);
        ceEndValue->setValue(0);
        for (NumberEdit *e : rceSZ)
            e->setValue(0);
        rceUseYears->setValue(3);
        cbDelFlag->setChecked(false);
        for (CheckedDateEdit *d : {dtpBuildDate, dtpBegDate, dtpRQ[0], dtpRQ[1], dtpRQ[2]}) {
            d->setDate(today);
            d->setChecked(false);
        }
        dtpBegDate->setChecked(true); // always written; its box is not shown
        m_currentId = 0;
        return;
    }
    auto text = [&rec](const char *field) { return rec.value(QLatin1String(field)).toString(); };
    auto number = [&rec](const char *field) { return rec.value(QLatin1String(field)).toDouble(); };
    // m_currentId is the row written back on modify. A stored F_mainID of 0 or less falls back to
    // the row's own id.
    m_currentId = rec.value(QStringLiteral("F_ID")).toInt();
    const int storedMain = rec.value(QStringLiteral("F_mainID")).toInt();
    // The records of an asset point at its F_mainID; a modify keeps that link.
    m_mainId = storedMain > 0 ? storedMain : m_currentId;

    edtcode->setText(text("F_code"));
    edtName->setText(text("F_name"));
    edtGBcode->setText(text("F_GBcode"));
    edtspec->setText(text("F_spec"));
    edttype->setText(text("F_type"));
    dtpBuildDate->setStoredDate(rec.value(QStringLiteral("F_buildDate")), today);
    Memo1->setPlainText(text("F_memo1"));
    edtFactory->setText(text("F_factory"));
    edtAddress->setText(text("F_Address"));
    cbbUser->setEditText(text("F_user"));
    setDept(text("F_useDept"));
    cbbUseState->setEditText(text("F_useState"));
    // Quantity and price first, then the stored original value; the rate
    // before the stored residual value.
    rceAmount->setValue(number("F_amount"));
    // Setting the amount and price triggers recomputeOriginValue, and the stored original value
    // then overwrites the result. Likewise the rate triggers recomputeEndValue before the stored
    // residual value is set. So a stored 299.99 beside 2 × 150 stays 299.99.
    cePrice->setValue(number("F_price"));
    cbbUnit->setEditText(text("F_unit"));
    ceOriginValue->setValue(number("F_OriginValue"));
    rceRate->setValue(rec.value(QStringLiteral("F_Rate")).toInt());
    ceEndValue->setValue(number("F_EndValue"));
    cbbAddtype->setEditText(text("F_addtype"));
    dtpBegDate->setStoredDate(rec.value(QStringLiteral("F_begDate")), today);
    dtpBegDate->setChecked(true);
    cbbMethod->setEditText(text("F_Method"));
    rceUseYears->setValue(rec.value(QStringLiteral("F_UseYears")).toInt());
    memo2->setPlainText(text("F_memo2"));
    cbDelFlag->setChecked(rec.value(QStringLiteral("F_delFlag")).toInt() != 0);
    for (int i = 0; i < 6; ++i)
        edtZF[i]->setText(rec.value(QStringLiteral("F_ZF%1").arg(i + 1)).toString());
    for (int i = 0; i < 3; ++i)
        rceSZ[i]->setValue(rec.value(QStringLiteral("F_SZ%1").arg(i + 1)).toDouble());
    for (int i = 0; i < 3; ++i)
        dtpRQ[i]->setStoredDate(rec.value(QStringLiteral("F_RQ%1").arg(i + 1)), today);
    // What the number fields show of the stored values (rounded or bounded).
    m_loadedShown = {{QStringLiteral("F_amount"), rceAmount->value()},
                     {QStringLiteral("F_price"), cePrice->value()},
                     {QStringLiteral("F_OriginValue"), ceOriginValue->value()},
                     {QStringLiteral("F_rate"), double(rceRate->value())},
                     {QStringLiteral("F_endValue"), ceEndValue->value()},
                     {QStringLiteral("F_useYears"), double(rceUseYears->value())},
                     {QStringLiteral("F_SZ1"), rceSZ[0]->value()},
                     {QStringLiteral("F_SZ2"), rceSZ[1]->value()},
                     {QStringLiteral("F_SZ3"), rceSZ[2]->value()}};
}

// In modify mode, when a number still shows what was loaded, the raw stored value is written
// instead of the rounded one. For example, a stored price of 1.23456 shows as 1.2346; left
// untouched it is written as 1.23456, and once edited it is written as shown. A null stored value,
// or any other case, writes the shown value.
QVariant TfrmAssetEdit::numberToWrite(const char *column, double shown) const
{
    const QString name = QLatin1String(column);
    const auto it = m_loadedShown.constFind(name);
    if (!m_modify || it == m_loadedShown.constEnd() || it.value() != shown || m_loaded.indexOf(name) < 0)
        return shown;
    const QVariant stored = m_loaded.value(name);
    return stored.isNull() ? QVariant(shown) : stored;
}

void TfrmAssetEdit::recomputeOriginValue()
{
    // The original value is price times quantity.
    ceOriginValue->setValue(cePrice->value() * rceAmount->value());
}

void TfrmAssetEdit::recomputeEndValue()
{
    // The residual value is the rate as a percentage of the original value. For example, 5 and 300
    // give 15.
    ceEndValue->setValue(rceRate->value() * ceOriginValue->value() / 100.0);
}

// m_navigator turns the step into an asset id, and an id of 0 or less changes nothing. Otherwise
// the next row is loaded, the department scope is reapplied and a fresh snapshot is taken, while
// the mode and title stay as they were.
void TfrmAssetEdit::navigate(int step)
{
    if (!m_modify || !m_navigator)
        return;
    const int id = m_navigator(step);
    if (id <= 0)
        return;
    LoadRecord(id);
    applyDeptScope();
    m_loadedForm = FormSnapshot(this);
}

// ---------------------------------------------------------------- saving

bool TfrmAssetEdit::checkLengths()
{
    struct Field
    {
        QWidget *control;
        QString text;
        const char *column;
        QString caption;
    };
    // Type and the detailed memo are trimmed because save trims them. The remark memo is checked
    // untrimmed because it is saved untrimmed.
    const QList<Field> fields = {
        {edttype, edttype->text().trimmed(), "F_type", tr("类别")},
        {Memo1, Memo1->toPlainText().trimmed(), "F_memo1", tr("详细配置")},
        {memo2, memo2->toPlainText(), "F_memo2", tr("备注信息")},
    };
    for (const Field &f : fields) {
        const int size = columnSize(f.column);
        // An unknown size of 0 skips the check. A 51-character text against a 50-character column
        // shows the message, focuses the field and stops the save.
        if (size > 0 && f.text.size() > size) {
            ShowMess(tr("“%1”的内容超过了 %2 个字符，请缩短！").arg(f.caption).arg(size), MsgInformation);
            f.control->setFocus();
            return false;
        }
    }
    return true;
}

// Values the register would keep without a word although they are almost certainly typing
// mistakes: a negative quantity, price or original value and a date before the register's
// empty date (it would then show as empty) are refused; a depreciation method the register
// does not know is asked about, as the asset would be left out of depreciation.
bool TfrmAssetEdit::plausibleValues()
{
    // A value kept as it was loaded is the stored one: it is not questioned again.
    const struct
    {
        NumberEdit *box;
        QString caption;
        const char *column;
    } amounts[] = {{rceAmount, tr("数量"), "F_amount"},
                   {cePrice, tr("单价"), "F_price"},
                   {ceOriginValue, tr("原值"), "F_OriginValue"}};
    // A negative amount, price or original value is refused, unless in modify mode the field still
    // shows its loaded value.
    for (const auto &a : amounts) {
        const auto loaded = m_loadedShown.constFind(QLatin1String(a.column));
        const bool unchanged = m_modify && loaded != m_loadedShown.constEnd() && loaded.value() == a.box->value();
        if (a.box->value() < 0 && !unchanged) {
            ShowMess(tr("“%1”不能为负数，请重新输入！").arg(a.caption), MsgInformation);
            a.box->setFocus();
            return false;
        }
    }
    const QDate earliest(1901, 8, 14);
    // The start date is read with date() because it is always written. The others use checkedDate,
    // and only valid dates are compared.
    const QList<QPair<CheckedDateEdit *, QDate>> dates = {{dtpBuildDate, dtpBuildDate->checkedDate()},
                                                          {dtpBegDate, dtpBegDate->date()},
                                                          {dtpRQ[0], dtpRQ[0]->checkedDate()},
                                                          {dtpRQ[1], dtpRQ[1]->checkedDate()},
                                                          {dtpRQ[2], dtpRQ[2]->checkedDate()}};
    for (const auto &[box, date] : dates) {
        if (date.isValid() && date < earliest) {
            ShowMess(tr("日期不能早于 1901-08-14，请重新输入！"), MsgInformation);
            box->dateEdit()->setFocus();
            return false;
        }
    }
    const QString method = cbbMethod->currentText().trimmed();
    // The method is questioned only when it differs from the loaded one. findText with
    // MatchFixedString ignores case among the four listed methods, so empty text also prompts the
    // question.
    const bool methodAsLoaded = m_modify && method == m_loaded.value(QStringLiteral("F_Method")).toString().trimmed();
    if (!methodAsLoaded && cbbMethod->findText(method, Qt::MatchFixedString) < 0 &&
        ShowMess(tr("折旧方法“%1”不是本系统的折旧方法，该资产将不参加折旧计算。\r确定要保存吗？").arg(method),
                 MsgQuestion) != AnswerYes) {
        cbbMethod->setFocus();
        return false;
    }
    return true;
}

// Checks run in this order: name, service years, text lengths, plausibility, and then save. The
// first failure focuses its field and stops.
void TfrmAssetEdit::Button1Click()
{
    TdmData *dm = TdmData::instance();
    if (!dm)
        return;
    if (edtName->text().trimmed().isEmpty()) {
        ShowMess(tr("当前资产名称不能为空！"), MsgInformation);
        edtName->setFocus();
        return;
    }
    if (rceUseYears->value() == 0) {
        ShowMess(tr("当前折旧年限不能为零，\r请补充完整！"), MsgInformation);
        rceUseYears->setFocus();
        return;
    }
    // The code is read before saving so the log entry can use it, since continuous add clears the
    // card afterwards.
    const QString code = edtcode->text().trimmed();
    if (!checkLengths() || !plausibleValues())
        return;
    switch (save()) {
    case AssetStore::SaveOutcome::Saved:
        break;
    case AssetStore::SaveOutcome::DuplicateCode:
        ShowMess(tr("资产编号重复，请重新输入！"), MsgInformation);
        edtcode->setFocus();
        return;
    case AssetStore::SaveOutcome::Changed:
        // Nothing is lost: the card stays open with what was typed.
        ShowMess(tr("该资产已被其他操作员修改，请重新打开后再修改。"), MsgWarning);
        return;
    case AssetStore::SaveOutcome::OutOfScope:
        ShowMess(tr("使用部门不在您的部门权限范围内，请从列表中选择！"), MsgWarning);
        cbbUseDept->setFocus();
        return;
    case AssetStore::SaveOutcome::Vanished:
        return; // save() has said why
    }
    // The log verb follows the mode: modify, copy or new.
    const QString verb = m_modify ? tr("修改") : (m_mode == CopyMode ? tr("复制") : tr("新增"));
    logAsset(verb, code, edtName->text().trimmed());

    // Picker mode stays silent. Otherwise listeners receive the id that save stored in m_savedId.
    if (!m_picker)
        emit assetSaved(m_savedId);
    // Picker mode, modify mode or an unticked continuous-add box closes the dialog. The card is
    // reset to new mode afterwards for any reuse.
    if (m_picker || m_modify || !CheckBox1->isChecked()) {
        accept();
        SetEditMode(false);
        return;
    }
    // Continuous add: an empty card in new mode for the next asset.
    m_mode = NewMode;
    m_currentId = 0;
    SetEditMode(false);
    LoadRecord(0);
    applyDeptScope();
    edtName->setFocus();
    m_loadedForm = FormSnapshot(this);
}

// Returns Vanished whenever it has already shown its own message, so the caller only reports the
// other outcomes.
AssetStore::SaveOutcome TfrmAssetEdit::save()
{
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    if (!db || !db->isOpen()) {
        ShowMess(tr("保存失败，请检测数据库连接！"), MsgError);
        return AssetStore::SaveOutcome::Vanished;
    }
    if (m_modify && m_loaded.isEmpty()) {
        // The asset could not be read: the blank card must never overwrite it.
        ShowMess(tr("当前资产资料没有读出，不能保存，请关闭窗口后重新打开再修改！"), MsgWarning);
        return AssetStore::SaveOutcome::Vanished;
    }
    // The order of these values must match the column list below, index by index. Adding a field
    // needs an entry in both.
    QVariantList values{
        edtcode->text().trimmed(),
        edtName->text().trimmed(),
        edttype->text().trimmed(),
        edtspec->text().trimmed(),
        edtFactory->text().trimmed(),
        edtGBcode->text().trimmed(),
        Memo1->toPlainText().trimmed(),
        dateParam(dtpBuildDate->checkedDate()),
        cbbUseDept->currentText().trimmed(),
        cbbUseState->currentText().trimmed(),
        cbbUser->currentText().trimmed(),
        edtAddress->text().trimmed(),
        numberToWrite("F_amount", rceAmount->value()),
        numberToWrite("F_price", cePrice->value()),
        cbbUnit->currentText().trimmed(),
        numberToWrite("F_OriginValue", ceOriginValue->value()),
        cbbAddtype->currentText().trimmed(),
        dtpBegDate->date().toString(QStringLiteral("yyyy-MM-dd")),
        numberToWrite("F_rate", rceRate->value()),
        numberToWrite("F_endValue", ceEndValue->value()),
        cbbMethod->currentText().trimmed(),
        numberToWrite("F_useYears", rceUseYears->value()),
        memo2->toPlainText(),
        cbDelFlag->isChecked() ? 1 : 0,
        LoginState::instance().CurrentOperator,
    };
    // The six text fields are written untrimmed.
    for (QLineEdit *e : edtZF)
        values << e->text();
    for (int i = 0; i < 3; ++i)
        values << numberToWrite(QStringLiteral("F_SZ%1").arg(i + 1).toLatin1().constData(), rceSZ[i]->value());
    for (CheckedDateEdit *d : dtpRQ)
        values << dateParam(d->checkedDate());

    // There are 37 columns: 25 fixed ones, then 6 text fields, 3 numbers and 3 dates, matching the
    // values built above.
    static const QStringList columns = QStringLiteral(
        "F_Code,F_Name,F_type,F_spec,F_factory,F_GBcode,F_memo1,F_buildDate,F_useDept,F_useState,F_user,F_address,"
        "F_amount,F_price,F_unit,F_OriginValue,F_addtype,F_begDate,F_rate,F_endValue,F_method,F_useYears,F_memo2,"
        "F_delFlag,F_empName,F_ZF1,F_ZF2,F_ZF3,F_ZF4,F_ZF5,F_ZF6,F_SZ1,F_SZ2,F_SZ3,F_RQ1,F_RQ2,F_RQ3")
                                           .split(QLatin1Char(','));
    AssetFields fields;
    for (int i = 0; i < columns.size(); ++i)
        fields.append({columns[i], values.value(i)});
    try {
        // Modify passes the row id, the main id and the loaded row. New and copy pass 0, 0 and an
        // empty record. The login's scope criteria go along with every save.
        const AssetStore::SaveResult result =
            AssetStore(*db).save(m_modify ? m_currentId : 0, m_modify ? m_mainId : 0, fields, Clock::today(),
                                 m_modify ? m_loaded : QSqlRecord(), LoginState::instance().scopeCriteria());
        if (result.outcome == AssetStore::SaveOutcome::Saved)
            m_savedId = result.id;
        else if (result.outcome == AssetStore::SaveOutcome::Vanished)
            ShowMess(tr("保存失败，请检测数据库连接！"), MsgError);
        return result.outcome;
    } catch (const DbError &e) {
        showDbError(tr("保存失败，请检测数据库连接！"), e);
        return AssetStore::SaveOutcome::Vanished;
    }
}

} // namespace toreval
