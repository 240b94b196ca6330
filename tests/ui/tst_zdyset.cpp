// The custom settings window: captions and decimals into KeyValue and the
// login state, the display formats that follow, and the input method.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "ui/common/DataGrid.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TfrmZDYset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace toreval;
using namespace toreval::test;

// Uses the same per-test setup as the company window test, with LoginState loaded from the
// KeyValue table as at login.
class TestZDYset : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithTheLoginState();
    void savesCaptionsAndDecimals();
    void threeDecimalsShowInTheGridAfterTheNextOpening();
    void rowsBeyondTheFifteenthAreLeftAlone();
    void inputMethodGoesToTheSettingsFile();
    void failedSaveKeepsTheLoginState();
    void screenshot();

private:
    Database &db() { return *m_dm->database(); }
    // KeyValue's F_Value column ordered by F_ID; entry i corresponds to LoginState::OptionValues[i
    // + 1], as the checks below rely on.
    QStringList keyValues();

    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_t = nullptr;
    TdmData *m_dm = nullptr;
    std::shared_ptr<ScriptedMessageService> m_msg;
};

void TestZDYset::init()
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
    // The reset clears what an earlier test left, and loadOptionValues fills the default captions
    // such as "字符项2" and two decimals, which later expectations depend on.
    LoginState::instance().reset();
    // As at login.
    LoginState::instance().loadOptionValues(db());
}

void TestZDYset::cleanup()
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

QStringList TestZDYset::keyValues()
{
    QStringList out;
    QSqlQuery q = db().exec("select F_Value from KeyValue order by F_ID");
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Only LoginState is set, not KeyValue, so the form is shown to read its start values from
// LoginState: edtZF1 to edtZF6 map to indexes 1 to 6, edtSZ1 to edtSZ3 to 7 to 9, edtRQ1 to edtRQ3
// to 10 to 12, and the three spin boxes to 13, 14 and 15.
void TestZDYset::opensWithTheLoginState()
{
    LoginState &s = LoginState::instance();
    s.OptionValues[1] = "出厂编号";
    s.OptionValues[9] = "功率";
    s.OptionValues[12] = "保修期";
    s.OptionValues[13] = "4";
    s.OptionValues[14] = "0";
    s.OptionValues[15] = "8";
    TfrmZDYset frm;
    QCOMPARE(frm.windowTitle(), QStringLiteral("自定义设置"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtZF1")->text(), QStringLiteral("出厂编号"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtZF2")->text(), QStringLiteral("字符项2"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtSZ3")->text(), QStringLiteral("功率"));
    QCOMPARE(frm.findChild<QLineEdit *>("edtRQ3")->text(), QStringLiteral("保修期"));
    QCOMPARE(frm.findChild<QSpinBox *>("rsAmount")->value(), 4);
    QCOMPARE(frm.findChild<QSpinBox *>("rsPrice")->value(), 0);
    QCOMPARE(frm.findChild<QSpinBox *>("rsTotal")->value(), 8);
    // The amount's decimals are limited to the range 0 to 8.
    QCOMPARE(frm.findChild<QSpinBox *>("rsTotal")->maximum(), 8);
    QCOMPARE(frm.findChild<QSpinBox *>("rsTotal")->minimum(), 0);
    QCOMPARE(frm.findChild<QComboBox *>("cbbImeName")->currentText(), TfrmZDYset::systemDefaultIme());
    // Every caption box is marked with the "imeChinese" property; four of them are sampled.
    for (const char *name : {"edtZF1", "edtZF6", "edtSZ1", "edtRQ3"})
        QVERIFY(frm.findChild<QLineEdit *>(name)->property("imeChinese").toBool());
}

// OK writes all fifteen KeyValue rows in order and rebuilds the display formats.
void TestZDYset::savesCaptionsAndDecimals()
{
    TfrmZDYset frm;
    frm.findChild<QLineEdit *>("edtZF1")->setText("出厂编号");
    frm.findChild<QLineEdit *>("edtZF6")->setText("资产'标签");
    frm.findChild<QLineEdit *>("edtSZ2")->clear(); // an empty caption is saved empty
    frm.findChild<QLineEdit *>("edtRQ1")->setText("验收日期");
    frm.findChild<QSpinBox *>("rsAmount")->setValue(0);
    frm.findChild<QSpinBox *>("rsPrice")->setValue(4);
    frm.findChild<QSpinBox *>("rsTotal")->setValue(1);
    frm.findChild<QPushButton *>("btnOK")->click();

    QCOMPARE(keyValues(), (QStringList{"出厂编号", "字符项2", "字符项3", "字符项4", "字符项5", "资产'标签", "数值项1", "",
                                       "数值项3", "验收日期", "日期项2", "日期项3", "0", "4", "1"}));
    const LoginState &s = LoginState::instance();
    QCOMPARE(s.OptionValues[1], QStringLiteral("出厂编号"));
    QCOMPARE(s.OptionValues[8], QString());
    QCOMPARE(s.OptionValues[14], QStringLiteral("4"));
    // Quantity uses only optional digits: 0 gives "0.", 3 gives "0.###"; money formats keep up to
    // two fixed zeros then optional digits, so 4 gives "￥,0.00##" and 1 gives "￥,0.0".
    QCOMPARE(s.QtyFormat, QStringLiteral("0."));
    QCOMPARE(s.PriceFormat, QStringLiteral("￥,0.00##"));
    QCOMPARE(s.AmountFormat, QStringLiteral("￥,0.0"));
    QCOMPARE(m_msg->texts(), QStringList{"当前软件设置更改成功！"});
    QCOMPARE(m_msg->messages[0].kind, int(MsgInformation));
    // Unlike the company window, a successful save accepts and closes the dialog.
    QCOMPARE(frm.result(), int(QDialog::Accepted));
}

void TestZDYset::threeDecimalsShowInTheGridAfterTheNextOpening()
{
    db().exec("insert into t_Assets(F_mainID, F_name, F_amount, F_price, F_OriginValue) "
              "values(1, '机床', 2.1256, 1234.5678, 1234.5678)");
    // Builds a new grid on each call, so the formats are read from LoginState at that moment.
    auto gridTexts = [this] {
        const LoginState &s = LoginState::instance();
        DataGrid grid;
        GridColumn qty("F_amount", "数    量");
        qty.displayFormat = s.QtyFormat;
        GridColumn price("F_price", "单价");
        price.displayFormat = s.PriceFormat;
        GridColumn value("F_OriginValue", "原值");
        value.displayFormat = s.AmountFormat;
        grid.setColumns({qty, price, value});
        // QVERIFY returns from the function it is in, which cannot be this lambda returning a
        // list, so it sits in its own void lambda.
        [&] { QVERIFY(grid.open(db(), RowSource("select F_ID, F_amount, F_price, F_OriginValue from t_Assets"))); }();
        return QStringList{grid.displayText(0, 0), grid.displayText(0, 1), grid.displayText(0, 2)};
    };
    // Two decimals everywhere at first.
    QCOMPARE(gridTexts(), (QStringList{"2.13", "￥1,234.57", "￥1,234.57"}));

    TfrmZDYset frm;
    frm.findChild<QSpinBox *>("rsAmount")->setValue(3);
    frm.findChild<QSpinBox *>("rsTotal")->setValue(3);
    frm.findChild<QPushButton *>("btnOK")->click();
    QCOMPARE(LoginState::instance().QtyFormat, QStringLiteral("0.###"));
    QCOMPARE(LoginState::instance().PriceFormat, QStringLiteral("￥,0.00"));
    QCOMPARE(LoginState::instance().AmountFormat, QStringLiteral("￥,0.00#"));
    // 2.1256 with three decimals shows "2.126" and 1234.5678 shows "￥1,234.568", while the price
    // keeps two decimals and shows "￥1,234.57".
    QCOMPARE(gridTexts(), (QStringList{"2.126", "￥1,234.57", "￥1,234.568"}));

    // The next login reads the same decimals back.
    LoginState::instance().reset();
    LoginState::instance().loadOptionValues(db());
    QCOMPARE(LoginState::instance().QtyFormat, QStringLiteral("0.###"));
    QCOMPARE(LoginState::instance().AmountFormat, QStringLiteral("￥,0.00#"));
    QCOMPARE(gridTexts(), (QStringList{"2.126", "￥1,234.57", "￥1,234.568"}));
}

void TestZDYset::rowsBeyondTheFifteenthAreLeftAlone()
{
    // A sixteenth row; the save must touch only the first fifteen by F_ID.
    db().exec("insert into KeyValue(F_Value) values('第十六行')");
    TfrmZDYset frm;
    frm.findChild<QLineEdit *>("edtZF1")->setText("新名称");
    frm.findChild<QPushButton *>("btnOK")->click();
    const QStringList values = keyValues();
    QCOMPARE(values.size(), 16);
    QCOMPARE(values.first(), QStringLiteral("新名称"));
    QCOMPARE(values.last(), QStringLiteral("第十六行"));
}

void TestZDYset::inputMethodGoesToTheSettingsFile()
{
    // The environment variable makes availableInputMethods offer "fcitx" second, after the system
    // default, and only once.
    qputenv("QT_IM_MODULE", "fcitx");
    const QStringList offered = TfrmZDYset::availableInputMethods();
    QCOMPARE(offered.value(0), TfrmZDYset::systemDefaultIme());
    QCOMPARE(offered.value(1), QStringLiteral("fcitx"));
    QCOMPARE(offered.count("fcitx"), 1);
    {
        TfrmZDYset frm;
        auto *ime = frm.findChild<QComboBox *>("cbbImeName");
        ime->setCurrentIndex(ime->findText("fcitx"));
        frm.findChild<QPushButton *>("btnOK")->click();
    }
    // Unset before the second opening, which is why "fcitx" is no longer offered there.
    qunsetenv("QT_IM_MODULE");
    QCOMPARE(LoginState::instance().ImeName, QStringLiteral("fcitx"));
    QCOMPARE(m_dm->settings().readString("Config", "CurImeName"), QStringLiteral("fcitx"));
    // Read through a fresh IniSettings on the settings file, with a lowercase "c" in the key, to
    // show the choice reached the file and not only m_dm's settings.
    QCOMPARE(IniSettings(AppPaths::settingsFile()).readString("Config", "curImeName"), QStringLiteral("fcitx"));
    {
        // Opened again, the stored choice is selected even when no longer
        // offered; the system default stores the empty text.
        TfrmZDYset frm;
        auto *ime = frm.findChild<QComboBox *>("cbbImeName");
        QCOMPARE(ime->currentText(), QStringLiteral("fcitx"));
        ime->setCurrentIndex(0);
        frm.findChild<QPushButton *>("btnOK")->click();
    }
    QCOMPARE(LoginState::instance().ImeName, QString());
    // Choosing the system default keeps the key with an empty value instead of removing it.
    QVERIFY(m_dm->settings().valueExists("Config", "CurImeName"));
    QCOMPARE(m_dm->settings().readString("Config", "CurImeName"), QString());
}

// The 256-character caption makes the write fail; neither the caption row nor the amount-decimals
// row changes, LoginState keeps "2" and "0.##", and the dialog stays open.
void TestZDYset::failedSaveKeepsTheLoginState()
{
    TfrmZDYset frm;
    frm.findChild<QLineEdit *>("edtZF1")->setText(QString(256, QLatin1Char('x'))); // longer than F_Value
    frm.findChild<QSpinBox *>("rsAmount")->setValue(5);
    frm.findChild<QPushButton *>("btnOK")->click();
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages[0].kind, int(MsgError));
    QCOMPARE(keyValues().value(0), QStringLiteral("字符项1"));
    QCOMPARE(keyValues().value(12), QStringLiteral("2"));
    QCOMPARE(LoginState::instance().OptionValues[13], QStringLiteral("2"));
    QCOMPARE(LoginState::instance().QtyFormat, QStringLiteral("0.##"));
    QVERIFY(frm.result() != QDialog::Accepted);
}

// Same fixed output folder and PostgreSQL skip as the company window's screenshot.
void TestZDYset::screenshot()
{
    if (engineIsPostgres())
        QSKIP("one picture is enough");
    TfrmZDYset frm;
    frm.show();
    QVERIFY(frm.grab().save("/tmp/shots/zdyset.png"));
    frm.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
    QVERIFY(frm.grab().save("/tmp/shots/zdyset-decimals.png"));
}

QTEST_MAIN(TestZDYset)
#include "tst_zdyset.moc"
