// The advanced asset search on the engine under test: the statement of an untouched dialog and of
// "全    部" under each department scope, text criteria with their begins/contains rules, picked
// category paths, date ranges with their own ticks, the custom captions, the keys, and the
// register's list and reports following what the dialog returned.
#include "KeyTyping.h"
#include "UsersTestFixture.h"

#include "db/AssetStore.h"
#include "ui/statistics/TDlgAssetCx.h"
#include "ui/statistics/TickedDate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace toreval;
using namespace toreval::test;

// Each test slot runs between init() and cleanup(), so every test builds a fresh TDlgAssetCx
// against the same four seeded rows. It then checks either the statement from
// AssetStore::listStatement or the codes that statement returns.
class TestDlgAssetCx : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void untouchedDialog_data();
    void untouchedDialog();
    void allAssetsWithScrapped();
    void textCriteria_data();
    void textCriteria();
    void dateRanges();
    void typedDatesSearch_data();
    void typedDatesSearch();
    void customCaptions();
    void keys();

private:
    // Returns the F_code of each row the filter selects, ordered by F_code so the expected lists
    // do not depend on the engine's row order. For example, an untouched dialog with scope 0 gives
    // A-1, A-2, XA-1.
    QStringList codes(const AssetFilter &filter)
    {
        // The filter arrives as const, so it is copied; assigning orderBy replaces any order the
        // dialog put into it.
        AssetFilter f = filter;
        f.orderBy = {QStringLiteral("F_code")};
        QSqlQuery q = openRows(m_env->db(), AssetStore::listStatement(f));
        QStringList out;
        while (q.next())
            out << q.value("F_code").toString();
        return out;
    }
    // Owned here and reset in cleanup(), so each test starts from its own environment and its own
    // four seeded rows.
    std::unique_ptr<UsersEnv> m_env;
};

void TestDlgAssetCx::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = std::make_unique<UsersEnv>();
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_env->loginAs("admin");
    // In C++ source "\\\\办公\\电脑" becomes the runtime text \\办公\电脑. A-1 and B-1 share that path,
    // while A-2's path only begins with it. B-1 is the one scrapped row (F_delFlag 1). B-1 and
    // XA-1 have an empty F_ZF1.
    const struct
    {
        const char *code, *name, *type, *dept, *built, *zf1;
        int scrapped;
    } rows[] = {{"A-1", "台式电脑", "\\\\办公\\电脑", "设备科", "2024-03-05", "红色", 0},
                {"A-2", "电脑桌", "\\\\办公\\电脑配件", "财务部", "2024-04-01", "蓝色", 0},
                {"B-1", "旧电脑", "\\\\办公\\电脑", "设备科", "2020-01-01", "", 1},
                {"XA-1", "打印机", "\\\\办公\\打印", "财务部", "1900-08-14", "", 0}};
    // The fields are char pointers, so text is turned into QString from UTF-8 before binding;
    // scrapped goes to F_delFlag.
    for (const auto &r : rows)
        m_env->db().exec("insert into t_Assets(F_code,F_name,F_type,F_useDept,F_buildDate,F_ZF1,F_delFlag) "
                         "values(?,?,?,?,?,?,?)",
                         {r.code, QString::fromUtf8(r.name), QString::fromUtf8(r.type), QString::fromUtf8(r.dept),
                          r.built, QString::fromUtf8(r.zf1), r.scrapped});
}

void TestDlgAssetCx::cleanup()
{
    m_env.reset();
}

// The expected SQL is compared exactly, trailing space included. Scope 0 adds no department
// clause. Scope 1 binds the operator's department as a parameter, so A-1 of 设备科 drops out. Both
// rows exclude the scrapped B-1 through F_delFlag = 0.
void TestDlgAssetCx::untouchedDialog_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("every department") << 0 << "select * from t_Assets where (1=1) and F_delFlag = 0 " << QVariantList{}
                                      << QStringList{"A-1", "A-2", "XA-1"};
    QTest::newRow("own department") << 1 << "select * from t_Assets where (1=1) and (F_useDept = ?) and F_delFlag = 0 "
                                    << QVariantList{"财务部"} << QStringList{"A-2", "XA-1"};
}

void TestDlgAssetCx::untouchedDialog()
{
    QFETCH(int, scope);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, codes);
    // Both login values are set before the dialog is built, whatever point the dialog reads them
    // at.
    LoginState::instance().DeptScope = scope;
    LoginState::instance().OperatorDept = QStringLiteral("财务部");
    TDlgAssetCx dlg;
    // Checks only the first radio button found: its parent must be the group named RadioGroup1.
    QVERIFY(dlg.findChild<QRadioButton *>()->parent()->objectName() == QLatin1String("RadioGroup1"));
    const AssetFilter f = dlg.filter();
    const RowSource st = AssetStore::listStatement(f);
    QCOMPARE(st.sql, sql);
    QCOMPARE(st.values, values);
    // The QFETCH local named codes hides the member function, so the call needs this->.
    QCOMPARE(this->codes(f), codes);
}

void TestDlgAssetCx::allAssetsWithScrapped()
{
    TDlgAssetCx dlg;
    // Every radio button with that caption is checked, so the match does not depend on which group
    // holds it.
    for (QRadioButton *b : dlg.findChildren<QRadioButton *>())
        if (b->text() == QStringLiteral("全    部"))
            b->setChecked(true);
    const RowSource st = AssetStore::listStatement(dlg.filter());
    // With "全    部" chosen, the statement carries no F_delFlag clause, so the scrapped B-1 comes
    // back among all four.
    QCOMPARE(st.sql, QStringLiteral("select * from t_Assets where (1=1) "));
    QCOMPARE(codes(dlg.filter()), (QStringList{"A-1", "A-2", "B-1", "XA-1"}));
    // Choosing "不再使用" instead narrows the list to scrapped rows, leaving only B-1.
    for (QRadioButton *b : dlg.findChildren<QRadioButton *>())
        if (b->text() == QStringLiteral("不再使用"))
            b->setChecked(true);
    QCOMPARE(codes(dlg.filter()), QStringList{"B-1"});
}

// The code row trims " A " to "A" and matches it as a prefix, which gives A-1 and A-2 but not
// XA-1. The full picked path \\办公\电脑 matches A-1 but not A-2, whose path only begins with it. The
// quote and percent row must match nothing, which shows % is not treated as a wildcard. B-1 never
// appears because it is scrapped.
void TestDlgAssetCx::textCriteria_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("code begins, trimmed") << "edtcode" << " A " << QStringList{"A-1", "A-2"};
    QTest::newRow("name contains") << "edtName" << "电脑" << QStringList{"A-1", "A-2"};
    QTest::newRow("typed category contains") << "edttype" << "电脑" << QStringList{"A-1", "A-2"};
    QTest::newRow("picked category, no sibling") << "edttype" << "\\\\办公\\电脑" << QStringList{"A-1"};
    QTest::newRow("department contains") << "cbbUseDept" << "财务" << QStringList{"A-2", "XA-1"};
    QTest::newRow("custom text 1 contains") << "edtZF1" << "色" << QStringList{"A-1", "A-2"};
    QTest::newRow("quote and percent plain") << "edtName" << "'%" << QStringList{};
}

void TestDlgAssetCx::textCriteria()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    TDlgAssetCx dlg;
    // A line edit of that name is tried first; otherwise the control is an editable combo box and
    // its edit text is set.
    if (auto *e = dlg.findChild<QLineEdit *>(control))
        e->setText(text);
    else
        dlg.findChild<QComboBox *>(control)->setEditText(text);
    QCOMPARE(this->codes(dlg.filter()), codes);
}

// Both pickers start ticked, and the from-date stays disabled until CheckBox1 is checked. The
// range 2024-03-05..2024-04-01 returns A-1 and A-2, built on exactly those two days. Unticking the
// to-date drops the upper bound, so from 2024-03-06 leaves only A-2.
void TestDlgAssetCx::dateRanges()
{
    TDlgAssetCx dlg;
    auto *box = dlg.findChild<QCheckBox *>("CheckBox1");
    auto *from = dlg.findChild<TickedDate *>("dtpfromDate");
    auto *to = dlg.findChild<TickedDate *>("dtptoDate");
    QVERIFY(from->isTicked() && to->isTicked() && !from->isEnabled());
    box->setChecked(true);
    QVERIFY(from->isEnabled());
    from->setDate(QDate(2024, 3, 5));
    to->setDate(QDate(2024, 4, 1));
    QCOMPARE(codes(dlg.filter()), (QStringList{"A-1", "A-2"})); // both days included
    to->setTicked(false);
    from->setDate(QDate(2024, 3, 6));
    QCOMPARE(codes(dlg.filter()), (QStringList{"A-2"}));
    // A ticked box whose pickers are both unticked adds nothing.
    from->setTicked(false);
    QCOMPARE(AssetStore::listStatement(dlg.filter()).sql,
             QStringLiteral("select * from t_Assets where (1=1) and F_delFlag = 0 "));
}

void TestDlgAssetCx::typedDatesSearch_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("codes");
    // Built: A-1 2024-03-05, A-2 2024-04-01, XA-1 none.
    QTest::newRow("the first day") << "2024-03-05" << "2024-03-05" << QStringList{"A-1"};
    QTest::newRow("the day after") << "2024-03-06" << "2024-04-01" << QStringList{"A-2"};
    // 2024-03-04 is the day before A-1 was built, so an end date one day short returns nothing.
    QTest::newRow("a year before") << "2023-03-05" << "2024-03-04" << QStringList{};
}

void TestDlgAssetCx::typedDatesSearch()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, codes);
    TDlgAssetCx dlg;
    // The dialog is shown and exposed first because typeDate types into the real date edit; each
    // call must report success.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    QVERIFY(typeDate(dlg.findChild<TickedDate *>("dtpfromDate")->dateEdit(), from));
    QVERIFY(typeDate(dlg.findChild<TickedDate *>("dtptoDate")->dateEdit(), to));
    QCOMPARE(this->codes(dlg.filter()), codes);
}

void TestDlgAssetCx::customCaptions()
{
    // OptionValues[1] names the first text field, and OptionValues[10] names the first date field.
    // A full-width colon, or "：自" on the check box, is appended to each. Fields left unset keep
    // the captions 字符项二 and 日期项二.
    LoginState::instance().OptionValues[1] = QStringLiteral("颜色");
    LoginState::instance().OptionValues[10] = QStringLiteral("保修期");
    TDlgAssetCx dlg;
    QCOMPARE(dlg.findChild<QLabel *>("lblZF1")->text(), QStringLiteral("颜色："));
    QCOMPARE(dlg.findChild<QLabel *>("lblZF2")->text(), QStringLiteral("字符项二："));
    QCOMPARE(dlg.findChild<QCheckBox *>("CheckBox3")->text(), QStringLiteral("保修期：自"));
    QCOMPARE(dlg.findChild<QCheckBox *>("CheckBox4")->text(), QStringLiteral("日期项二：自"));
    shot(dlg, "dlgassetcx");
}

void TestDlgAssetCx::keys()
{
    TDlgAssetCx dlg;
    dlg.show();
    // Esc rejects the dialog. A second dialog is used for Ctrl+S because the first one has already
    // finished with a result.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    TDlgAssetCx other;
    other.show();
    QTest::keyClick(&other, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(other.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestDlgAssetCx)
#include "tst_dlgassetcx.moc"
