/*
 * Edits the company information in a two-tab modal window. The constructor builds the fields and
 * at once fills them from SettingsStore through btnModifyClick. btnSaveClick checks each trimmed
 * text against its column limit, writes the whole record, and then makes the saved company name
 * the login state's name. The homepage and e-mail fields are drawn as links, and an event filter
 * turns a double click on either into a call to the replaceable URL opener. lineFields, the texts
 * read in btnModifyClick and the record built in btnSaveClick must all keep the same field order.
 */
#include "TFrmUserInfo.h"
#include "ui/common/DbErrorMessage.h"

#include "core/EmailRule.h"
#include "db/Database.h"
#include "db/SettingsStore.h"
#include "ui/common/OperationLog.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace toreval {


TFrmUserInfo::TFrmUserInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUserInfo"));
    setWindowTitle(tr("公司信息"));
    // The default opener hands the address to the desktop; setUrlOpener replaces it.
    m_openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    auto *mainPage = new QWidget;
    mainPage->setObjectName(QStringLiteral("tsMain"));
    auto *mainForm = new QFormLayout(mainPage);
    mainForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edtCode = addField(mainPage, mainForm, "edtCode", tr("公司名称："));
    m_edtName = addField(mainPage, mainForm, "edtName", tr("联系地址："));
    m_edtManager = addField(mainPage, mainForm, "edtManager", tr("负责人："));
    m_edtPhone = addField(mainPage, mainForm, "edtPhone", tr("联系电话："));
    m_edtMovePhone = addField(mainPage, mainForm, "edtMovePhone", tr("手机："));
    m_edtHomepage = addField(mainPage, mainForm, "edtHomepage", tr("主页："));
    m_edtEmail = addField(mainPage, mainForm, "edtEmail", tr("电子邮箱："));
    m_pages->addTab(mainPage, tr("主要资料"));

    auto *otherPage = new QWidget;
    otherPage->setObjectName(QStringLiteral("tsOther"));
    auto *otherForm = new QFormLayout(otherPage);
    otherForm->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    m_edtEnroler = addField(otherPage, otherForm, "edtEnroler", tr("注册法人："));
    m_mem = new QPlainTextEdit(otherPage);
    m_mem->setObjectName(QStringLiteral("Mem"));
    // Chinese input is turned on for every field but the two link fields, which turn it off below.
    m_mem->setProperty("imeChinese", true);
    m_mem->setTabChangesFocus(true);
    otherForm->addRow(tr("公司简介："), m_mem);
    m_pages->addTab(otherPage, tr("其他资料"));
    layout->addWidget(m_pages, 1);

    // The homepage and the e-mail address open on a double click.
    for (QLineEdit *link : {m_edtHomepage, m_edtEmail}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        QPalette pal = link->palette();
        pal.setColor(QPalette::Text, Qt::blue);
        link->setPalette(pal);
        link->setCursor(Qt::PointingHandCursor);
        link->setProperty("imeChinese", false);
        // The dialog watches both fields for double clicks in eventFilter.
        link->installEventFilter(this);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const struct
    {
        const char *name;
        QString text;
        void (TFrmUserInfo::*slot)();
    } defs[] = {{"btnRefill", tr("重填"), &TFrmUserInfo::btnRefillClick},
                {"btnModify", tr("修改"), &TFrmUserInfo::btnModifyClick},
                {"btnSave", tr("保存"), &TFrmUserInfo::btnSaveClick},
                {"btnClose", tr("关闭"), nullptr}};
    for (const auto &def : defs) {
        auto *b = new QPushButton(def.text, this);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setAutoDefault(false);
        // The close button has no slot of its own and just rejects the window.
        if (def.slot)
            connect(b, &QPushButton::clicked, this, def.slot);
        else
            connect(b, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    resize(480, 340);

    // Fills the fields from the database before the window is first shown.
    btnModifyClick();
}

QLineEdit *TFrmUserInfo::addField(QWidget *page, QFormLayout *form, const char *name, const QString &label)
{
    auto *edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("imeChinese", true);
    edit->setMinimumWidth(300);
    form->addRow(label, edit);
    return edit;
}

// Same order as the texts in btnModifyClick; the memo is not included and is handled on its own.
QList<QLineEdit *> TFrmUserInfo::lineFields() const
{
    return {m_edtCode,     m_edtName,     m_edtManager, m_edtPhone,  m_edtMovePhone,
            m_edtHomepage, m_edtEmail,    m_edtEnroler};
}

void TFrmUserInfo::Execute(QWidget *parent)
{
    TFrmUserInfo frm(parent);
    DispFormPos(&frm, 1);
    frm.exec();
}

void TFrmUserInfo::btnRefillClick()
{
    for (QLineEdit *e : lineFields())
        e->clear();
    m_mem->clear();
}

void TFrmUserInfo::btnModifyClick()
{
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        const std::optional<SettingsStore::Company> c = SettingsStore(*db).company();
        // With no company row stored, the fields keep what they hold.
        if (!c)
            return;
        const QStringList texts{c->code,     c->name,  c->manager, c->phone,  c->handPhone,
                                c->homepage, c->email, c->enroler};
        const QList<QLineEdit *> fields = lineFields();
        // The loop stops at the shorter list, so a length mismatch leaves the last fields
        // untouched.
        for (int i = 0; i < fields.size() && i < texts.size(); ++i)
            fields[i]->setText(texts.at(i));
        m_mem->setPlainText(c->mem);
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
    }
}

void TFrmUserInfo::btnSaveClick()
{
    struct Field
    {
        QString column;
        QString label;
        QString value;
        QWidget *widget;
        int page;
    };
    // The values are trimmed before checking and saving, so spaces at either end are never stored.
    const QList<Field> fields = {
        {QStringLiteral("F_Code"), tr("公司名称"), m_edtCode->text().trimmed(), m_edtCode, 0},
        {QStringLiteral("F_Name"), tr("联系地址"), m_edtName->text().trimmed(), m_edtName, 0},
        {QStringLiteral("F_Manager"), tr("负责人"), m_edtManager->text().trimmed(), m_edtManager, 0},
        {QStringLiteral("F_Phone"), tr("联系电话"), m_edtPhone->text().trimmed(), m_edtPhone, 0},
        {QStringLiteral("F_HandPhone"), tr("手机"), m_edtMovePhone->text().trimmed(), m_edtMovePhone, 0},
        {QStringLiteral("F_HomePage"), tr("主页"), m_edtHomepage->text().trimmed(), m_edtHomepage, 0},
        {QStringLiteral("F_Email"), tr("电子邮箱"), m_edtEmail->text().trimmed(), m_edtEmail, 0},
        {QStringLiteral("F_Enroler"), tr("注册法人"), m_edtEnroler->text().trimmed(), m_edtEnroler, 1},
        {QStringLiteral("F_Mem"), tr("公司简介"), m_mem->toPlainText().trimmed(), m_mem, 1},
    };
    // A text longer than its column would make the update fail: say which.
    for (const Field &f : fields) {
        const int size = SettingsStore::companyFieldLimit(f.column);
        // A limit of 0 or less means no check. With a limit of 50 and a 62-character text, the
        // warning shows 50 and 62, opens the field's tab, focuses the field and saves nothing.
        // Only the first field that is too long is reported.
        if (size > 0 && f.value.size() > size) {
            ShowMess(tr("“%1”最多只能填写%2个字符（现有%3个），请修改后再保存！")
                         .arg(f.label)
                         .arg(size)
                         .arg(f.value.size()),
                     MsgWarning);
            m_pages->setCurrentIndex(f.page);
            f.widget->setFocus();
            return;
        }
    }
    // Built by position from fields 0 to 8, so the order of that list must match the record's
    // members.
    const SettingsStore::Company company{fields[0].value, fields[1].value, fields[2].value,
                                         fields[3].value, fields[4].value, fields[5].value,
                                         fields[6].value, fields[7].value, fields[8].value};
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        SettingsStore(*db).saveCompany(company);
    } catch (const DbError &e) {
        showDbError(tr("当前公司信息保存失败，公司信息没有改变。请检查数据连接... "), e);
        return;
    }
    // The name just saved is the company's name now.
    LoginState::instance().CompanyName = company.code;
    logOperation(tr("修改公司信息"));
    ShowMess(tr("当前公司信息设置更改成功！"), MsgInformation);
}

void TFrmUserInfo::homepageDoubleClick()
{
    const QUrl url = homepageUrl(m_edtHomepage->text());
    // An empty URL, or no opener installed, does nothing.
    if (!url.isEmpty() && m_openUrl)
        m_openUrl(url);
}

void TFrmUserInfo::emailDoubleClick()
{
    const QString mailto = mailtoText(m_edtEmail->text());
    if (!mailto.isEmpty() && m_openUrl)
        m_openUrl(QUrl(mailto));
}

bool TFrmUserInfo::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is consumed, so the line edit does not also select a word.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_edtHomepage) {
            homepageDoubleClick();
            return true;
        }
        if (watched == m_edtEmail) {
            emailDoubleClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmUserInfo::keyPressEvent(QKeyEvent *event)
{
    // Enter moves to the next field (the memo keeps its own Enter).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmUserInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ApplyImeName(this);
}

} // namespace toreval
