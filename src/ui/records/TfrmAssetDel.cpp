/*
 * Runs the 固定资产清理 dialog for one asset. LoadAsset reads the stored row by F_ID into read-only
 * fields, and the operator either scraps the asset with a date, a kind of decrease and a reason,
 * or deletes it outright. m_assetId and m_deleted are the shared state: both actions need a loaded
 * asset that was not deleted, and updateButtons mirrors that onto 删除资料 and 确定. A scrap goes
 * through AssetStore within the operator's scope, is logged and closes the dialog. A deletion goes
 * through AssetCommands and leaves the dialog open with its actions disabled; both emit
 * assetRemoved.
 */
#include "TfrmAssetDel.h"
#include "ui/common/DbErrorMessage.h"

#include "core/EmptyDate.h"
#include "db/AssetStore.h"
#include "db/DbError.h"
#include "core/Clock.h"
#include "ui/common/CommandRights.h"
#include "ui/common/LoginState.h"
#include "ui/common/DeptBox.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/records/AssetReportHook.h"
#include "ui/records/AssetCommands.h"
#include "ui/common/EnterKeyNavigator.h"
#include "ui/common/DateTyping.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSqlRecord>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace toreval {

namespace {

// What the window tells the user when a write was refused; true when it was done.
bool reportOutcome(AssetStore::WriteOutcome outcome, const QString &vanished)
{
    // Done is the only case returning true. Vanished shows the caller's text, OutOfScope a fixed
    // scope message, and RecordsChanged returns false with no message. The final return covers
    // values outside the enum.
    switch (outcome) {
    case AssetStore::WriteOutcome::Done:
        return true;
    case AssetStore::WriteOutcome::Vanished:
        ShowMess(vanished, MsgWarning);
        return false;
    case AssetStore::WriteOutcome::OutOfScope:
        ShowMess(QCoreApplication::translate("toreval::TfrmAssetDel", "当前资产不在您的部门权限范围内！"), MsgWarning);
        return false;
    case AssetStore::WriteOutcome::RecordsChanged: // a deletion's outcome, not a scrap's
        return false;
    }
    return false;
}

} // namespace

TfrmAssetDel::TfrmAssetDel(int assetId, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAssetDel"));
    setWindowTitle(tr("固定资产清理"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(8);

    // Read-only fields take focus only by click, so Tab passes over them to the editable controls.
    auto readOnly = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    auto *info = new QGroupBox(tr("资产信息"), this);
    info->setObjectName(QStringLiteral("GroupBox1"));
    auto *ig = new QGridLayout(info);
    ig->setColumnStretch(1, 1);
    ig->setColumnStretch(3, 1);
    edtcode = readOnly("edtcode");
    edtName = readOnly("edtName");
    edtspec = readOnly("edtspec");
    edtFactory = readOnly("edtFactory");
    edtGBcode = readOnly("edtGBcode");
    dtpBuildDate = readOnly("dtpBuildDate");
    ig->addWidget(label(tr("资产编号：")), 0, 0);
    ig->addWidget(edtcode, 0, 1);
    ig->addWidget(label(tr("资产名称：")), 0, 2);
    ig->addWidget(edtName, 0, 3);
    ig->addWidget(label(tr("规格型号：")), 1, 0);
    ig->addWidget(edtspec, 1, 1);
    ig->addWidget(label(tr("制造厂家：")), 1, 2);
    ig->addWidget(edtFactory, 1, 3);
    ig->addWidget(label(tr("国标编码：")), 2, 0);
    ig->addWidget(edtGBcode, 2, 1);
    ig->addWidget(label(tr("出厂日期：")), 2, 2);
    ig->addWidget(dtpBuildDate, 2, 3);
    root->addWidget(info);

    auto *dec = new QGroupBox(tr("资产减少"), this);
    dec->setObjectName(QStringLiteral("GroupBox2"));
    auto *dg = new QGridLayout(dec);
    dg->setColumnStretch(1, 1);
    dg->setColumnStretch(3, 1);
    dtpDelDate = new QDateEdit(this);
    dtpDelDate->setObjectName(QStringLiteral("dtpDelDate"));
    dtpDelDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpDelDate->setCalendarPopup(true);
    EnableDateTyping(dtpDelDate);
    dtpDelDate->setDate(Clock::today());
    cbbDelType = new QComboBox(this);
    cbbDelType->setObjectName(QStringLiteral("cbbDelType"));
    // Editable with NoInsert: a kind not in the list may be typed, up to 50 characters, without
    // being added to the list. eventFilter reloads the list itself.
    cbbDelType->setEditable(true);
    cbbDelType->setInsertPolicy(QComboBox::NoInsert);
    cbbDelType->lineEdit()->setMaxLength(50);
    cbbDelType->installEventFilter(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Tab leaves the reason box instead of inserting a tab; the height fits four text lines plus a
    // 12-pixel margin.
    Memo1->setTabChangesFocus(true);
    Memo1->setProperty("imeChinese", true);
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 4 + 12);
    dg->addWidget(label(tr("减少日期：")), 0, 0);
    dg->addWidget(dtpDelDate, 0, 1);
    dg->addWidget(label(tr("减少方式：")), 0, 2);
    dg->addWidget(cbbDelType, 0, 3);
    auto *reasonLabel = label(tr("理    由："));
    dg->addWidget(reasonLabel, 1, 0, Qt::AlignRight | Qt::AlignTop);
    dg->addWidget(Memo1, 1, 1, 1, 3);
    root->addWidget(dec);

    auto *delRow = new QHBoxLayout;
    auto *hint = new QLabel(tr("如果要直接删除当前固定资产，请点击下面按纽"), this);
    hint->setObjectName(QStringLiteral("Label1"));
    Button1 = new QPushButton(tr("删除资料"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *delBox = new QVBoxLayout;
    delBox->addWidget(hint);
    delBox->addWidget(Button1, 0, Qt::AlignLeft);
    delRow->addLayout(delBox);
    delRow->addStretch(1);
    root->addLayout(delRow);

    auto *bottom = new QHBoxLayout;
    Button4 = new QPushButton(tr("打印"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(tr("设置"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button2 = new QPushButton(tr("确定"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(tr("关闭"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    bottom->addWidget(Button4);
    bottom->addWidget(Button5);
    bottom->addStretch(1);
    bottom->addWidget(Button2);
    bottom->addWidget(Button3);
    // With autoDefault off on every button and no default set, Enter does not click whichever
    // button has focus.
    for (QPushButton *b : {Button1, Button2, Button3, Button4, Button5}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
    }
    root->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, &TfrmAssetDel::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmAssetDel::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button4, &QPushButton::clicked, this, &TfrmAssetDel::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TfrmAssetDel::Button5Click);
    new EnterKeyNavigator(this);

    // Loaded last because LoadAsset ends in updateButtons, which needs Button1 and Button2 to
    // exist.
    LoadAsset(assetId);
    resize(sizeHint().expandedTo(QSize(600, 0)));
}

void TfrmAssetDel::Execute(QWidget *parent, int assetId, const std::function<void(TfrmAssetDel &)> &prepare)
{
    // prepare runs before the dialog is placed and shown, so the caller's connections to
    // assetRemoved are in place before any button can emit it.
    TfrmAssetDel frm(assetId, parent);
    if (prepare)
        prepare(frm);
    DispFormPos(&frm, 1);
    frm.exec();
}

void TfrmAssetDel::LoadAsset(int assetId)
{
    // Reset first, so a failed or empty load leaves the window about no asset, with both actions
    // disabled.
    m_assetId = 0;
    m_deleted = false;
    QSqlRecord rec;
    TdmData *dm = TdmData::instance();
    if (assetId > 0 && dm && dm->database()) {
        // A DbError is shown and leaves rec empty, which takes the clearing branch below.
        try {
            rec = AssetStore(*dm->database()).load(assetId);
        } catch (const DbError &e) {
            showDbError(tr("打开操作失败，请检查数据连接... "), e);
        }
    }
    if (!rec.isEmpty()) {
        m_assetId = assetId;
        edtcode->setText(rec.value(QStringLiteral("F_code")).toString());
        edtName->setText(rec.value(QStringLiteral("F_name")).toString());
        edtspec->setText(rec.value(QStringLiteral("F_spec")).toString());
        edtFactory->setText(rec.value(QStringLiteral("F_factory")).toString());
        edtGBcode->setText(rec.value(QStringLiteral("F_GBcode")).toString());
        const QVariant built = rec.value(QStringLiteral("F_buildDate"));
        // A date value is formatted directly; any other value keeps its first ten characters,
        // which for a text holding a date and a time is the date part.
        const QString text = built.typeId() == QMetaType::QDate ? built.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                                : built.toString().left(10);
        dtpBuildDate->setText(displayDate(text));
    } else {
        for (QLineEdit *e : {edtcode, edtName, edtspec, edtFactory, edtGBcode, dtpBuildDate})
            e->clear();
    }
    updateButtons();
}

void TfrmAssetDel::updateButtons()
{
    // Nothing to scrap or delete with an empty register, nor once the shown
    // asset has been deleted.
    const bool hasAsset = m_assetId > 0 && !m_deleted;
    Button1->setEnabled(hasAsset);
    Button2->setEnabled(hasAsset);
}

bool TfrmAssetDel::eventFilter(QObject *watched, QEvent *event)
{
    // Reloads the kinds on each focus-in except when focus returns from the combo's own drop-down,
    // so closing the list does not refill it.
    if (watched == cbbDelType && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        refillDelTypes();
    return QDialog::eventFilter(watched, event);
}

void TfrmAssetDel::refillDelTypes()
{
    fillCodeListBox(cbbDelType, QStringLiteral("deltype"));
}

void TfrmAssetDel::Button2Click()
{
    if (m_assetId <= 0 || m_deleted || !CommandRights::require(208))
        return;
    const QString name = edtName->text();
    if (AskBeforeDeleting(tr("真的要清理当前资产“%1”吗？").arg(name)) != AnswerYes)
        return;
    // The limit counts QString::size units; a longer reason keeps the dialog open with focus on
    // the box.
    if (Memo1->toPlainText().size() > 255) {
        ShowMess(tr("“%1”的内容超过了 %2 个字符，请缩短！").arg(tr("理由")).arg(255), MsgInformation);
        Memo1->setFocus();
        return;
    }
    TdmData *dm = TdmData::instance();
    Database *db = dm ? dm->database() : nullptr;
    try {
        // A missing or closed connection is thrown as a DbError so it reaches the same message as
        // a failed write.
        if (!db || !db->isOpen())
            throw DbError(QStringLiteral("数据库未连接"));
        // Always the asset the window shows, by its F_ID, inside the operator's scope.
        const AssetStore::WriteOutcome outcome =
            AssetStore(*db).scrap(m_assetId, dtpDelDate->date(), cbbDelType->currentText().trimmed(),
                                  Memo1->toPlainText(), LoginState::instance().scopeCriteria());
        if (!reportOutcome(outcome, tr("当前资产已不存在，无法清理！"))) {
            // Only a vanished asset disables the actions, since the row is gone; an out-of-scope
            // refusal leaves them enabled.
            if (outcome == AssetStore::WriteOutcome::Vanished) {
                m_deleted = true;
                updateButtons();
            }
            return;
        }
    } catch (const DbError &e) {
        showDbError(tr("保存失败，请检测数据库连接！"), e);
        return;
    }
    // Logged only after a successful scrap, with the name read before the write.
    logAsset(tr("报废"), edtcode->text(), name);
    emit assetRemoved();
    accept();
}

void TfrmAssetDel::Button1Click()
{
    // Deleting needs the right to delete, not only the right to scrap.
    if (m_assetId <= 0 || m_deleted || !CommandRights::require(203))
        return;
    const QString name = edtName->text();
    // Any result other than Deleted::Yes returns with m_deleted and the buttons unchanged.
    if (AssetCommands::deleteAsset(m_assetId, tr("真的要删除当前资产“%1“吗？").arg(name), edtcode->text(), name,
                                   tr("当前资产已不存在，无法删除！"))
        != AssetCommands::Deleted::Yes)
        return;
    // Unlike a scrap, the dialog stays open on the deleted asset's fields; 打印 and 设置 still check
    // only m_assetId.
    m_deleted = true;
    updateButtons();
    emit assetRemoved();
}

void TfrmAssetDel::Button4Click()
{
    if (m_assetId <= 0)
        return;
    AssetReportRequest request;
    // 打印 and 设置 use the same template; 设置 differs by the design flag and by its own right check,
    // which 打印 does not make.
    request.templateName = QStringLiteral("frAssetDel.xml");
    AssetReportHook::run(this, request);
}

void TfrmAssetDel::Button5Click()
{
    if (m_assetId <= 0 || !CommandRights::require(302))
        return;
    AssetReportRequest request;
    request.templateName = QStringLiteral("frAssetDel.xml");
    request.design = true;
    AssetReportHook::run(this, request);
}

} // namespace toreval
