/*
 * Edits the twelve user-defined field captions, three decimal counts and the default input method
 * held in the login state. The constructor builds the two tabs and ends with readSettings, which
 * copies option values 1-15 and the stored input method into the widgets. btnOKClick reverses that
 * path: it saves options 1-15 to the database first. Only when that succeeds does it copy them
 * into the login state, rebuild its formats, write the input method to the settings file, log the
 * change and close with accept. Return and Enter move focus between fields instead of pressing a
 * button.
 */
#include "TfrmZDYset.h"
#include "ui/common/DbErrorMessage.h"

#include "db/SettingsStore.h"
#include "ui/common/OperationLog.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/PubUnit.h"
#include "ui/common/TdmData.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Object names of the caption edits. Entry i is edited as option value i + 1: the six text fields
// come first, then three number fields and three date fields.
const char *const kFieldNames[12] = {"edtZF1", "edtZF2", "edtZF3", "edtZF4", "edtZF5", "edtZF6",
                                     "edtSZ1", "edtSZ2", "edtSZ3", "edtRQ1", "edtRQ2", "edtRQ3"};

QString imeSection()
{
    return QStringLiteral("Config");
}
QString imeKey()
{
    return QStringLiteral("CurImeName");
}

} // namespace

QString TfrmZDYset::systemDefaultIme()
{
    return tr("（系统默认）");
}

QStringList TfrmZDYset::availableInputMethods()
{
    QStringList methods;
    const QString env = qEnvironmentVariable("QT_IM_MODULE").trimmed();
    if (!env.isEmpty())
        methods << env;
    const QString prefix = QStringLiteral("lib");
    const QString suffix = QStringLiteral("platforminputcontextplugin");
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    for (const QString &path : libraryPaths) {
        const QDir dir(path + QStringLiteral("/platforminputcontexts"));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &file : files) {
            // The plugin name is the file name before its first dot, with Qt's lib prefix and
            // plugin suffix removed; for example libcomposeplatforminputcontextplugin.so becomes
            // compose.
            QString name = file.section(QLatin1Char('.'), 0, 0);
            if (name.startsWith(prefix))
                name.remove(0, prefix.size());
            if (name.endsWith(suffix))
                name.chop(suffix.size());
            // Names already listed, compared case-insensitively, are skipped, so the QT_IM_MODULE
            // value or a plugin found in two library paths appears once.
            if (!name.isEmpty() && !methods.contains(name, Qt::CaseInsensitive))
                methods << name;
        }
    }
    // The default entry is put first after the scan, so index 0 always means no particular input
    // method; readSettings relies on that.
    methods.prepend(systemDefaultIme());
    return methods;
}

TfrmZDYset::TfrmZDYset(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZDYset"));
    setWindowTitle(tr("自定义设置"));

    auto *layout = new QVBoxLayout(this);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    auto *headerLayout = new QHBoxLayout(header);
    auto *picture = new QLabel(header);
    picture->setObjectName(QStringLiteral("imgHeader"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(40, 40));
    picture->setAlignment(Qt::AlignTop);
    headerLayout->addWidget(picture);
    auto *note = new QLabel(tr("固定资产信息中的自定义项目，根据你的需要，可以自定义字段名称 ") + QLatin1Char('\n') +
                                tr("字符项1--字符项6为文本型;  数值项1--数值项3为数值型;  ") + QLatin1Char('\n') +
                                tr("日期项1--日期项3为日期型"),
                            header);
    note->setObjectName(QStringLiteral("lblNote"));
    headerLayout->addWidget(note, 1);
    layout->addWidget(header);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    // "自定义项目": texts on the left, numbers and dates on the right.
    auto *fieldsPage = new QWidget;
    fieldsPage->setObjectName(QStringLiteral("tsFields"));
    auto *grid = new QGridLayout(fieldsPage);
    grid->setHorizontalSpacing(12);
    const QString numerals[6] = {tr("一"), tr("二"), tr("三"), tr("四"), tr("五"), tr("六")};
    for (int i = 0; i < 12; ++i) {
        QString caption;
        if (i < 6)
            caption = tr("字符项%1：").arg(numerals[i]);
        else if (i < 9)
            caption = tr("数值项%1：").arg(numerals[i - 6]);
        else
            caption = tr("日期项%1：").arg(numerals[i - 9]);
        auto *edit = new QLineEdit(fieldsPage);
        edit->setObjectName(QString::fromLatin1(kFieldNames[i]));
        edit->setProperty("imeChinese", true);
        edit->setMinimumWidth(150);
        auto *label = new QLabel(caption, fieldsPage);
        label->setBuddy(edit);
        // The first six edits fill rows 0-5 of columns 0-1 and the other six fill rows 0-5 of
        // columns 2-3. The stretch on row 6 keeps them at the top.
        const int row = i < 6 ? i : i - 6;
        const int col = i < 6 ? 0 : 2;
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1);
        m_fields[i] = edit;
    }
    grid->setRowStretch(6, 1);
    m_pages->addTab(fieldsPage, tr("自定义项目"));

    // "小数位数".
    auto *decimalsPage = new QWidget;
    decimalsPage->setObjectName(QStringLiteral("tsDecimals"));
    auto *form = new QFormLayout(decimalsPage);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto spinner = [decimalsPage](const char *name) {
        auto *s = new QSpinBox(decimalsPage);
        s->setObjectName(QString::fromLatin1(name));
        // Decimal places are limited to 0-8.
        s->setRange(0, 8);
        s->setMinimumWidth(80);
        return s;
    };
    m_rsAmount = spinner("rsAmount");
    m_rsPrice = spinner("rsPrice");
    m_rsTotal = spinner("rsTotal");
    form->addRow(tr("数    量："), m_rsAmount);
    form->addRow(tr("单    价："), m_rsPrice);
    form->addRow(tr("金    额："), m_rsTotal);
    m_cbbImeName = new QComboBox(decimalsPage);
    m_cbbImeName->setObjectName(QStringLiteral("cbbImeName"));
    m_cbbImeName->setMinimumWidth(200);
    m_cbbImeName->addItems(availableInputMethods());
    form->addRow(tr("默认中文输入法"), m_cbbImeName);
    m_pages->addTab(decimalsPage, tr("小数位数"));
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    // Neither button is auto-default; keyPressEvent turns Return into a focus move instead.
    ok->setAutoDefault(false);
    auto *closeButton = new QPushButton(tr("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    closeButton->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TfrmZDYset::btnOKClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after every widget exists, because it fills the edits, spinners and combo box.
    readSettings();
}

bool TfrmZDYset::Execute(QWidget *parent)
{
    TfrmZDYset frm(parent);
    DispFormPos(&frm, 1);
    // True only when btnOKClick saved and accepted; 关闭 or Escape give false.
    return frm.exec() == QDialog::Accepted;
}

void TfrmZDYset::readSettings()
{
    const LoginState &state = LoginState::instance();
    const QString ime = state.ImeName.trimmed();
    if (ime.isEmpty()) {
        m_cbbImeName->setCurrentIndex(0);
    } else {
        // MatchFixedString compares without regard to case, so a stored name that differs only in
        // case selects the listed entry.
        int i = m_cbbImeName->findText(ime, Qt::MatchFixedString);
        if (i < 0) {
            // An input method stored earlier that is not offered now stays
            // selectable.
            m_cbbImeName->addItem(ime);
            i = m_cbbImeName->count() - 1;
        }
        m_cbbImeName->setCurrentIndex(i);
    }
    for (int i = 0; i < 12; ++i)
        m_fields[i]->setText(state.optionValue(i + 1));
    QSpinBox *spinners[3] = {m_rsAmount, m_rsPrice, m_rsTotal};
    for (int i = 0; i < 3; ++i)
        spinners[i]->setValue(state.optionValue(13 + i).trimmed().toInt());
}

void TfrmZDYset::btnOKClick()
{
    // Slot 0 is left unused so that values[n] is option n; the list handed to the store holds
    // options 1-15 in order.
    std::array<QString, 16> values;
    for (int i = 0; i < 12; ++i)
        values[i + 1] = m_fields[i]->text();
    values[13] = QString::number(m_rsAmount->value());
    values[14] = QString::number(m_rsPrice->value());
    values[15] = QString::number(m_rsTotal->value());

    // KeyValue first, in one transaction: the login state changes only when
    // the database holds the new values.
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        // A missing connection goes through the same error path as a failed save: a message is
        // shown, the dialog stays open and the login state is untouched.
        if (!db)
            throw DbError(tr("数据库未连接"));
        SettingsStore(*db).saveOptionValues(QStringList(values.begin() + 1, values.end()));
    } catch (const DbError &e) {
        showDbError(tr("自定义设置保存失败，请检查数据连接... "), e);
        return;
    }

    LoginState &state = LoginState::instance();
    for (int n = 1; n <= 15; ++n)
        state.OptionValues[n] = values[n];
    // Formats are rebuilt after all fifteen options are copied, so they read the new decimal
    // counts.
    state.rebuildFormats();

    // The default entry is stored as empty text, which readSettings maps back to index 0.
    const QString ime = m_cbbImeName->currentText() == systemDefaultIme() ? QString() : m_cbbImeName->currentText();
    state.ImeName = ime;
    // The login state takes the new input method even when no settings file is available; only the
    // file write is skipped then.
    if (IniSettings *settings = state.settings())
        settings->writeString(imeSection(), imeKey(), ime);

    logOperation(tr("修改自定义设置：数量 %1 位小数，单价 %2 位小数，金额 %3 位小数")
                     .arg(values[13], values[14], values[15]));
    ShowMess(tr("当前软件设置更改成功！"), MsgInformation);
    accept();
}

void TfrmZDYset::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter move to the next field and never reach QDialog's own key handling;
        // other keys, Escape included, still do.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmZDYset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show handling, each time the dialog is shown.
    ApplyImeName(this);
}

} // namespace toreval
