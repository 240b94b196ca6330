// The company information window: reading, "重填", "修改", "保存", and the
// homepage and e-mail double clicks.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TFrmUserInfo.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

namespace {
// The eight line edits in the same order as the first eight columns of storedRow(); the remark
// field "Mem" is a QPlainTextEdit, so it is read separately and compared as the ninth column.
const char *const kFields[] = {"edtCode",     "edtName",  "edtManager", "edtPhone",
                               "edtMovePhone", "edtHomepage", "edtEmail", "edtEnroler"};
}

// Qt Test calls init() before and cleanup() after every test slot, so each test gets a fresh
// temporary program folder, a scripted message service and a database whose SysInfo row holds the
// known values set in init().
class TestUserInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithTheStoredRow();
    void refillEmptiesAndModifyReadsAgain();
    void saveWritesTrimmedValuesAndCompanyName();
    void tooLongValueIsNamedAndNothingChanges();
    void failedUpdateIsReported();
    void emailDoubleClick_data();
    void emailDoubleClick();
    void homepageDoubleClick_data();
    void homepageDoubleClick();
    void screenshot();

private:
    // Valid only between init() and cleanup(), while m_dm owns the database handed over by
    // m_t->take().
    Database &db() { return *m_dm->database(); }
    // findChild returns null when no child has that object name, so a renamed widget makes these
    // helpers crash instead of failing a comparison.
    QString field(TFrmUserInfo &frm, const char *name) { return frm.findChild<QLineEdit *>(name)->text(); }
    void setField(TFrmUserInfo &frm, const char *name, const QString &text)
    {
        frm.findChild<QLineEdit *>(name)->setText(text);
    }
    QStringList storedRow();

    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_t = nullptr;
    TdmData *m_dm = nullptr;
    // Shared with MessageService, so the test can read the recorded messages after the form has
    // shown them.
    std::shared_ptr<ScriptedMessageService> m_msg;
};

// The engine check comes first so an unavailable engine skips the test before anything is
// allocated; the program folder and message service are replaced before any window is built, so
// nothing touches the real folder or pops a real dialog.
void TestUserInfo::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
    m_dm = new TdmData;
    m_dm->setDatabase(m_t->take());
    LoginState::instance().reset();
    // The update has no where clause, so every SysInfo row gets these values; F_BakPath has no
    // field on the form and lets the save test check that it survives.
    db().exec("update SysInfo set F_Code = '东方机械厂', F_Name = '北京路1号', F_Manager = '王厂长', F_Phone = '010-1234', "
              "F_HandPhone = '13800000000', F_Homepage = 'www.dfjx.cn', F_Email = 'info@dfjx.com', "
              "F_Enroler = '王某', F_Mem = '机械制造', F_BakPath = '/backup'");
}

// Undoes init(): LoginState is reset so a CompanyName set by one test cannot leak into the next,
// and the folder override is cleared before the temporary directory is deleted.
void TestUserInfo::cleanup()
{
    LoginState::instance().reset();
    delete m_dm;
    m_dm = nullptr;
    delete m_t;
    m_t = nullptr;
    MessageService::install(nullptr);
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

// Returns the ten columns of the first SysInfo row in a fixed order; with no row, or a failed
// query such as after the table is dropped, the list is empty and value(i) yields an empty string.
QStringList TestUserInfo::storedRow()
{
    QSqlQuery q = db().exec("select F_Code, F_Name, F_Manager, F_Phone, F_HandPhone, F_Homepage, F_Email, F_Enroler, "
                            "F_Mem, F_BakPath from SysInfo");
    QStringList out;
    if (q.next())
        for (int i = 0; i < 10; ++i)
            out << q.value(i).toString();
    return out;
}

void TestUserInfo::opensWithTheStoredRow()
{
    TFrmUserInfo frm;
    QCOMPARE(frm.windowTitle(), QStringLiteral("公司信息"));
    QStringList shown;
    for (const char *name : kFields)
        shown << field(frm, name);
    shown << frm.findChild<QPlainTextEdit *>("Mem")->toPlainText();
    // mid(0, 9) drops F_BakPath, the one stored column the window does not show.
    QCOMPARE(shown, storedRow().mid(0, 9));
    auto *pages = frm.findChild<QTabWidget *>("PageControl1");
    QCOMPARE(pages->tabText(0), QStringLiteral("主要资料"));
    QCOMPARE(pages->tabText(1), QStringLiteral("其他资料"));
    QVERIFY(pages->widget(1)->isAncestorOf(frm.findChild<QLineEdit *>("edtEnroler")));
    QVERIFY(pages->widget(0)->isAncestorOf(frm.findChild<QLineEdit *>("edtEmail")));
    auto *email = frm.findChild<QLineEdit *>("edtEmail");
    // The e-mail box is styled as a link (underlined, blue, pointing hand), matching the
    // double-click behaviour tested below.
    QVERIFY(email->font().underline());
    QCOMPARE(email->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(email->palette().color(QPalette::Text), QColor(Qt::blue));
}

// "重填" only empties the widgets and writes nothing; "修改" reads the database again, shown by
// changing F_Code behind the form's back first.
void TestUserInfo::refillEmptiesAndModifyReadsAgain()
{
    TFrmUserInfo frm;
    frm.findChild<QPushButton *>("btnRefill")->click();
    for (const char *name : kFields)
        QCOMPARE(field(frm, name), QString());
    QCOMPARE(frm.findChild<QPlainTextEdit *>("Mem")->toPlainText(), QString());
    QCOMPARE(storedRow().value(0), QStringLiteral("东方机械厂")); // nothing written
    db().exec("update SysInfo set F_Code = '西方机械厂'");
    frm.findChild<QPushButton *>("btnModify")->click();
    QCOMPARE(field(frm, "edtCode"), QStringLiteral("西方机械厂"));
    QCOMPARE(frm.findChild<QPlainTextEdit *>("Mem")->toPlainText(), QStringLiteral("机械制造"));
}

// The form's values are trimmed at both ends only: the inner newline of Mem and the apostrophe in
// the name are stored as typed, an emptied field is stored as an empty string, and untouched
// columns, including F_BakPath, keep their values.
void TestUserInfo::saveWritesTrimmedValuesAndCompanyName()
{
    TFrmUserInfo frm;
    setField(frm, "edtCode", "  南方'机械厂 ");
    setField(frm, "edtHomepage", " www.nfjx.cn ");
    setField(frm, "edtEnroler", "");
    frm.findChild<QPlainTextEdit *>("Mem")->setPlainText("  第一行\n第二行  ");
    frm.findChild<QPushButton *>("btnSave")->click();
    QCOMPARE(storedRow(), (QStringList{"南方'机械厂", "北京路1号", "王厂长", "010-1234", "13800000000", "www.nfjx.cn",
                                       "info@dfjx.com", "", "第一行\n第二行", "/backup"}));
    // A successful save also copies the trimmed company code into LoginState::CompanyName.
    QCOMPARE(LoginState::instance().CompanyName, QStringLiteral("南方'机械厂"));
    QCOMPARE(m_msg->texts(), QStringList{"当前公司信息设置更改成功！"});
    QCOMPARE(m_msg->messages[0].kind, int(MsgInformation));
    // Saving does not close the dialog; its result stays other than Accepted.
    QVERIFY(frm.result() != QDialog::Accepted); // the window stays open
}

// CompanyName is preset so the test can see it left untouched after a rejected save.
void TestUserInfo::tooLongValueIsNamedAndNothingChanges()
{
    LoginState::instance().CompanyName = "东方机械厂";
    TFrmUserInfo frm;
    // A real address: 200 characters are saved as typed.
    const QString address = QStringLiteral("北京市朝阳区建国路八十八号").repeated(16).left(200);
    QCOMPARE(address.size(), 200);
    setField(frm, "edtName", address);
    frm.findChild<QPushButton *>("btnSave")->click();
    QCOMPARE(m_msg->texts(), QStringList{"当前公司信息设置更改成功！"});
    QCOMPARE(storedRow().value(1), address);
    // Cleared so the following checks index the new messages from 0.
    m_msg->messages.clear();
    // 256 characters are one too many: the field is named, nothing changes.
    setField(frm, "edtCode", "新公司");
    // 200 + 56 = 256 characters; the warning names the field and its limit of 255, and the new
    // edtCode value is not written either, so the length check stops the whole save.
    setField(frm, "edtName", address + QString(56, QChar(0x53F7)));
    frm.findChild<QPushButton *>("btnSave")->click();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgWarning));
    QVERIFY2(m_msg->messages[0].text.contains(QStringLiteral("联系地址")) && m_msg->messages[0].text.contains("255"),
             qPrintable(m_msg->messages[0].text));
    QCOMPARE(storedRow().value(0), QStringLiteral("东方机械厂"));
    QCOMPARE(storedRow().value(1), address);
    QCOMPARE(LoginState::instance().CompanyName, QStringLiteral("东方机械厂"));
    // Another field keeps its limit: the person in charge holds 50.
    setField(frm, "edtName", address);
    setField(frm, "edtManager", QString(51, QChar(0x738B)));
    frm.findChild<QPushButton *>("btnSave")->click();
    QCOMPARE(m_msg->messages.size(), 2);
    QVERIFY2(m_msg->messages[1].text.contains(QStringLiteral("负责人")) && m_msg->messages[1].text.contains("50"),
             qPrintable(m_msg->messages[1].text));
    QCOMPARE(storedRow().value(0), QStringLiteral("东方机械厂"));
}

// The table is dropped after the form has read it, so only the save's update fails; CompanyName
// stays as preset, showing it changes only after a successful write.
void TestUserInfo::failedUpdateIsReported()
{
    LoginState::instance().CompanyName = "东方机械厂";
    TFrmUserInfo frm;
    db().exec("drop table SysInfo");
    setField(frm, "edtCode", "新公司");
    frm.findChild<QPushButton *>("btnSave")->click();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QVERIFY(m_msg->messages[0].text.startsWith(QStringLiteral("当前公司信息保存失败")));
    QCOMPARE(LoginState::instance().CompanyName, QStringLiteral("东方机械厂"));
}

void TestUserInfo::emailDoubleClick_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened"); // empty: nothing opens
    QTest::newRow("plain") << "info@dfjx.com" << "mailto:info@dfjx.com?subject";
    QTest::newRow("blanks around") << "  sales@dfjx.com " << "mailto:sales@dfjx.com?subject";
    QTest::newRow("three after the dot") << "a@bc.def" << "mailto:a@bc.def?subject";
    QTest::newRow("two after the dot") << "a@bcd.ef" << "";
    QTest::newRow("no dot after at") << "a@dfjxcom" << "";
    QTest::newRow("double dot") << "a..b@dfjx.com" << "";
    QTest::newRow("no at") << "info.dfjx.com" << "";
    QTest::newRow("nothing before at") << "@dfjx.com" << "";
    QTest::newRow("domain too short") << "a@b.c" << "";
    QTest::newRow("blank inside") << "in fo@dfjx.com" << "";
    QTest::newRow("chinese") << "张三@dfjx.com" << "";
    QTest::newRow("punctuation allowed") << "a.b-c_d@mail-1.dfjx.org" << "mailto:a.b-c_d@mail-1.dfjx.org?subject";
    QTest::newRow("empty") << "" << "";
}

void TestUserInfo::emailDoubleClick()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    TFrmUserInfo frm;
    QStringList urls;
    // The opener is replaced by a lambda that records each URL, so no mail program starts and the
    // test can count calls.
    frm.setUrlOpener([&urls](const QUrl &url) { urls << url.toString(); });
    frm.show();
    setField(frm, "edtEmail", typed);
    QTest::mouseDClick(frm.findChild<QLineEdit *>("edtEmail"), Qt::LeftButton);
    // An empty "opened" expects no call at all, otherwise exactly one, so a second open on one
    // double click also fails.
    QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
}

void TestUserInfo::homepageDoubleClick_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("without prefix") << " www.dfjx.cn " << "http://www.dfjx.cn";
    QTest::newRow("with prefix") << "http://www.dfjx.cn/about" << "http://www.dfjx.cn/about";
    QTest::newRow("https") << "https://www.dfjx.cn" << "https://www.dfjx.cn";
    QTest::newRow("empty") << "   " << "";
}

void TestUserInfo::homepageDoubleClick()
{
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    TFrmUserInfo frm;
    QStringList urls;
    frm.setUrlOpener([&urls](const QUrl &url) { urls << url.toString(); });
    frm.show();
    setField(frm, "edtHomepage", typed);
    QTest::mouseDClick(frm.findChild<QLineEdit *>("edtHomepage"), Qt::LeftButton);
    QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
}

// Skipped on PostgreSQL; saving fails, and the check with it, when /tmp/shots does not exist,
// since QPixmap::save does not create folders.
void TestUserInfo::screenshot()
{
    if (engineIsPostgres())
        QSKIP("one picture is enough");
    TFrmUserInfo frm;
    frm.show();
    QVERIFY(frm.grab().save("/tmp/shots/userinfo.png"));
    frm.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    QVERIFY(frm.grab().save("/tmp/shots/userinfo-other.png"));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUserInfo)
#include "tst_userinfo.moc"
