// The value prompt and the caption prompt.
#include "ui/common/MessageService.h"
#include "ui/reference/TDLGenterCaption.h"
#include "ui/reference/TDLGeditCurList.h"
#include "ui/reference/TextPromptService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace toreval;

namespace {

// One of the two prompts, behind the few operations the tests share.
struct Prompt
{
    // Owns the dialog; the field and buttons are found as its children.
    std::unique_ptr<QDialog> dialog;
    QLineEdit *field = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    // Reads the dialog's answer. It captures the raw dialog pointer, so it may only be called
    // while dialog is alive.
    std::function<QString()> answer;
};

// Builds TDLGeditCurList for kind "value" and TDLGenterCaption for any other kind, each starting
// with 初始 in the field. It then shows and activates the prompt.
Prompt makePrompt(const QString &kind)
{
    Prompt p;
    if (kind == "value") {
        auto *d = new TDLGeditCurList;
        // prepareValue fills the field with its argument; the confirm test reads 初始 back.
        d->prepareValue("初始");
        p.field = d->edtCurValue();
        p.ok = d->okButton();
        p.cancel = d->cancelButton();
        p.answer = [d] { return d->answer(); };
        p.dialog.reset(d);
    } else {
        auto *d = new TDLGenterCaption;
        // The caption prompt gets its text before prepareText. The confirm test expects 初始 to
        // still be there afterwards, so prepareText keeps the field's content.
        d->edtCurValue()->setText("初始");
        d->prepareText("添加 001 电脑 同类");
        p.field = d->edtCurValue();
        p.ok = d->okButton();
        p.cancel = d->cancelButton();
        p.answer = [d] { return d->answer(); };
        p.dialog.reset(d);
    }
    p.dialog->show();
    // Activation lets qWaitForWindowActive succeed and lets key clicks reach the field.
    p.dialog->activateWindow();
    return p;
}

} // namespace

class TestTextPrompts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void blankInputKeepsThePromptOpen_data();
    void blankInputKeepsThePromptOpen();
    void confirmReturnsTheTextAsTyped_data();
    void confirmReturnsTheTextAsTyped();
    void cancelReturnsEmptyText_data();
    void cancelReturnsEmptyText();
    void controlsAndCaptions();
    void pickerButtonFillsTheField();
    void helpersGoThroughThePromptService();
    void askRunsModally();

private:
    // Collects every message the prompts raise. Refusals must show exactly one, confirms and
    // cancels none.
    std::shared_ptr<ScriptedMessageService> m_messages;
};

void TestTextPrompts::init()
{
    m_messages = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_messages);
    // Clears any prompt service a previous test installed; askRunsModally needs the real one.
    TextPromptService::install(nullptr);
}

void TestTextPrompts::cleanup()
{
    MessageService::install(nullptr);
    TextPromptService::install(nullptr);
}

void TestTextPrompts::blankInputKeepsThePromptOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Each prompt has its own refusal text: the value prompt uses one wording, the caption prompt
    // another.
    QTest::newRow("value, blanks") << "value" << "   " << "当前输入不能为空！";
    QTest::newRow("value, empty") << "value" << "" << "当前输入不能为空！";
    // U+3000, the ideographic space, must count as blank just like ASCII spaces.
    QTest::newRow("value, ideographic blank") << "value" << QString(QChar(0x3000)) << "当前输入不能为空！";
    // A tab mixed with spaces is blank too.
    QTest::newRow("caption, blanks") << "caption" << " \t " << "部门名称不能为空！";
    QTest::newRow("caption, empty") << "caption" << "" << "部门名称不能为空！";
}

void TestTextPrompts::blankInputKeepsThePromptOpen()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Prompt p = makePrompt(kind);
    QVERIFY(QTest::qWaitForWindowActive(p.dialog.get()));
    p.field->setText(text);
    // Focus is put on OK first, so the focus check below shows that the refusal moves focus back
    // to the field.
    p.ok->setFocus();
    p.ok->click();
    QCOMPARE(m_messages->messages.size(), 1);
    QCOMPARE(m_messages->messages.at(0).text, message);
    QCOMPARE(m_messages->messages.at(0).kind, int(MsgInformation));
    QVERIFY(p.dialog->isVisible());
    // Refused: the dialog is neither accepted nor closed, and the answer stays empty.
    QVERIFY(p.dialog->result() != QDialog::Accepted);
    QCOMPARE(p.answer(), QString());
    QCOMPARE(QApplication::focusWidget(), p.field);
    QCOMPARE(p.field->text(), text); // the field is not cleared

    // Once something is typed the same prompt accepts.
    p.field->setText("打印机");
    p.ok->click();
    // The accepted second try shows no further message.
    QCOMPARE(m_messages->messages.size(), 1);
    QVERIFY(!p.dialog->isVisible());
    QCOMPARE(p.answer(), QString("打印机"));
}

void TestTextPrompts::confirmReturnsTheTextAsTyped_data()
{
    QTest::addColumn<QString>("kind");
    // Selects whether Return in the field or a click on OK confirms.
    QTest::addColumn<bool>("enterKey");
    QTest::newRow("value, button") << "value" << false;
    QTest::newRow("value, Enter") << "value" << true;
    QTest::newRow("caption, button") << "caption" << false;
    QTest::newRow("caption, Enter") << "caption" << true;
}

void TestTextPrompts::confirmReturnsTheTextAsTyped()
{
    QFETCH(QString, kind);
    QFETCH(bool, enterKey);
    Prompt p = makePrompt(kind);
    QVERIFY(QTest::qWaitForWindowActive(p.dialog.get()));
    QCOMPARE(p.field->text(), QString("初始"));
    // Leading and trailing blanks and quotes: the blank check must not trim what is returned.
    p.field->setText(" 联想 \"X1\" ");
    // Return typed into the field must confirm just like the OK button.
    if (enterKey)
        QTest::keyClick(p.field, Qt::Key_Return);
    else
        p.ok->click();
    QVERIFY(!p.dialog->isVisible());
    QCOMPARE(p.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(p.answer(), QString(" 联想 \"X1\" "));
    QVERIFY(m_messages->messages.isEmpty());
}

void TestTextPrompts::cancelReturnsEmptyText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("escapeKey");
    QTest::newRow("value, button") << "value" << false;
    QTest::newRow("value, Esc") << "value" << true;
    QTest::newRow("caption, button") << "caption" << false;
    QTest::newRow("caption, Esc") << "caption" << true;
}

void TestTextPrompts::cancelReturnsEmptyText()
{
    QFETCH(QString, kind);
    QFETCH(bool, escapeKey);
    Prompt p = makePrompt(kind);
    QVERIFY(QTest::qWaitForWindowActive(p.dialog.get()));
    p.field->setText("已输入");
    if (escapeKey)
        QTest::keyClick(p.field, Qt::Key_Escape);
    else
        p.cancel->click();
    QVERIFY(!p.dialog->isVisible());
    QCOMPARE(p.dialog->result(), int(QDialog::Rejected));
    // A cancel returns empty text even though something was typed.
    QCOMPARE(p.answer(), QString());
    QVERIFY(m_messages->messages.isEmpty());
}

void TestTextPrompts::controlsAndCaptions()
{
    TDLGeditCurList value;
    // The object names are what the prompt service reports as the prompt in
    // helpersGoThroughThePromptService.
    QCOMPARE(value.objectName(), QString("DLGeditCurList"));
    QCOMPARE(value.windowTitle(), QString("批量修改当前列"));
    QCOMPARE(value.prompt(), QString("请输入要填写的字段值："));
    QVERIFY(value.findChild<QLineEdit *>("edtCurValue"));
    QCOMPARE(value.findChild<QPushButton *>("OKBtn")->text(), QString("确定"));
    QCOMPARE(value.findChild<QPushButton *>("CancelBtn")->text(), QString("取消"));
    // SetPrompt writes to the label named lblPrompt.
    value.SetPrompt("请输入图片名称：");
    QCOMPARE(value.findChild<QLabel *>("lblPrompt")->text(), QString("请输入图片名称："));
    // preparePictureName retitles the dialog to 提示 with a trailing space, matched exactly, and
    // puts the name in the field.
    value.preparePictureName("照片1");
    QCOMPARE(value.windowTitle(), QString("提示 "));
    QCOMPARE(value.edtCurValue()->text(), QString("照片1"));

    TDLGenterCaption caption;
    QCOMPARE(caption.objectName(), QString("DLGenterCaption"));
    QCOMPARE(caption.findChild<QLabel *>("lblPrompt")->text(), QString("节点名称"));
    QVERIFY(caption.findChild<QLineEdit *>("edtCurValue"));
    // OK is the default button, so Return in the field confirms.
    QVERIFY(caption.okButton()->isDefault());
    QCOMPARE(caption.okButton()->text(), QString("确定"));
    QCOMPARE(caption.cancelButton()->text(), QString("取消"));
    // prepareText sets the window title to its argument.
    caption.prepareText("修改类别 001 电脑 子类");
    QCOMPARE(caption.windowTitle(), QString("修改类别 001 电脑 子类"));
}

void TestTextPrompts::pickerButtonFillsTheField()
{
    TDLGenterCaption dlg;
    // The field is set before prepareText and keeps that value.
    dlg.edtCurValue()->setText("\\\\电脑");
    dlg.prepareText("资产类型名称");
    dlg.show();
    QToolButton *picker = dlg.findChild<QToolButton *>("sbtype");
    QVERIFY(picker);
    // The picker button, sbtype, starts hidden.
    QVERIFY(!picker->isVisible()); // hidden unless the caller shows it
    QVERIFY(!dlg.pickerVisible());
    dlg.setPickerVisible(true);
    QVERIFY(picker->isVisible());

    // Without a picker the button does nothing.
    picker->click();
    QCOMPARE(dlg.edtCurValue()->text(), QString("\\\\电脑"));

    QStringList asked;
    QWidget *askedParent = nullptr;
    QStringList answers{"\\\\电脑\\笔记本", ""};
    // The picker gets the dialog as parent and the field's current text. The queued answers are a
    // deeper path, then an empty string.
    dlg.categoryPicker = [&](QWidget *parent, const QString &current) {
        askedParent = parent;
        asked << current;
        return answers.takeFirst();
    };
    picker->click();
    QCOMPARE(asked, QStringList{"\\\\电脑"});
    QCOMPARE(askedParent, &dlg);
    QCOMPARE(dlg.edtCurValue()->text(), QString("\\\\电脑\\笔记本"));
    // An empty answer leaves the field alone.
    picker->click();
    // The second click asks with the updated text, and its empty answer leaves the field as it
    // was.
    QCOMPARE(asked.last(), QString("\\\\电脑\\笔记本"));
    QCOMPARE(dlg.edtCurValue()->text(), QString("\\\\电脑\\笔记本"));
    // Picking does not close the dialog.
    QVERIFY(dlg.isVisible());

    dlg.okButton()->click();
    QCOMPARE(dlg.answer(), QString("\\\\电脑\\笔记本"));
}

void TestTextPrompts::helpersGoThroughThePromptService()
{
    auto prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(prompts);
    // Answers are consumed one per helper call. b.jpg is accepted, two blanks are refused, a null
    // string cancels, the path comes back through AskText, and the empty string is refused.
    prompts->answers << "b.jpg" << "  " << QString() << "\\\\家具" << "";

    QCOMPARE(TDLGeditCurList::askValue(nullptr, "请输入图片名称：", "a.jpg"), QString("b.jpg"));
    // A refused answer shows the message and ends as cancelled.
    QCOMPARE(TDLGeditCurList::askPictureName(nullptr, "照片"), QString());
    // The refused answer adds the value prompt's message. The null answer that follows adds none,
    // as the final list shows.
    QCOMPARE(m_messages->texts(), QStringList{"当前输入不能为空！"});
    // A null answer cancels.
    QCOMPARE(TDLGenterCaption::askText(nullptr, "添加 002 家具 子类", "椅子"), QString());

    TDLGenterCaption batch;
    batch.setPickerVisible(true);
    // An instance call passes its own state, here the visible picker, on to the service.
    QCOMPARE(batch.AskText("资产类型名称"), QString("\\\\家具"));
    // An empty answer is refused like a blank one.
    QCOMPARE(TDLGenterCaption::askText(nullptr, "x"), QString());
    // The caption prompt refuses an empty string with its own message, while a null string
    // cancelled without one.
    QCOMPARE(m_messages->texts(), (QStringList{"当前输入不能为空！", "部门名称不能为空！"}));

    // Five calls, one per helper, with no retry after a refusal.
    QCOMPARE(prompts->calls.size(), 5);
    const auto &c = prompts->calls;
    QCOMPARE(c[0].prompt, QString("DLGeditCurList"));
    QCOMPARE(c[0].caption, QString("批量修改当前列"));
    QCOMPARE(c[0].label, QString("请输入图片名称："));
    QCOMPARE(c[0].initial, QString("a.jpg"));
    // The picture-name helper uses the 提示 title and keeps the default label.
    QCOMPARE(c[1].caption, QString("提示 "));
    QCOMPARE(c[1].label, QString("请输入要填写的字段值："));
    QCOMPARE(c[1].initial, QString("照片"));
    QCOMPARE(c[2].prompt, QString("DLGenterCaption"));
    QCOMPARE(c[2].caption, QString("添加 002 家具 子类"));
    QCOMPARE(c[2].label, QString("节点名称"));
    QCOMPARE(c[2].initial, QString("椅子"));
    // The static caption helper shows no picker; the instance with setPickerVisible(true) does.
    QVERIFY(!c[2].pickerVisible);
    QVERIFY(c[3].pickerVisible);
    QVERIFY(prompts->answers.isEmpty());
}

void TestTextPrompts::askRunsModally()
{
    // The real service: the prompt runs its own event loop until it is answered.
    QStringList seen;
    // Fires once AskValue's modal loop runs: it records the title and initial text, types an
    // answer and clicks OK.
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seen << dlg->windowTitle() << dlg->findChild<QLineEdit *>("edtCurValue")->text();
        dlg->findChild<QLineEdit *>("edtCurValue")->setText("显示器");
        dlg->findChild<QPushButton *>("OKBtn")->click();
    });
    // Should the prompt not be found, it is closed so that the test fails instead of hanging.
    QTimer::singleShot(5000, this, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    TDLGeditCurList dlg;
    // AskValue starts the field at 旧 and returns once OK is clicked.
    QCOMPARE(dlg.AskValue("旧"), QString("显示器"));
    QCOMPARE(seen, (QStringList{"批量修改当前列", "旧"}));
}

QTEST_MAIN(TestTextPrompts)
#include "tst_textprompts.moc"
