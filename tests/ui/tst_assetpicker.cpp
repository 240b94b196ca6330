// The asset picker: the listed assets, the filters and the category subtree,
// the chosen code, cancelling, and adding an asset through the card.
#include "RecordsTestFixture.h"

#include "ui/common/CategoryNode.h"
#include "ui/records/TDLGassetXZ.h"
#include "ui/records/TfrmAssetEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace toreval;
using namespace toreval::test;

class TestAssetPicker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filters_data();
    void filters();
    void categorySubtreeAndRoot();
    void pickAndCancel();
    void addAssetThroughTheCard();
    void screenshot();

private:
    QStringList codes(TDLGassetXZ &dlg) const;
    QTreeWidgetItem *nodeByPath(QTreeWidget *tree, const QString &path) const;
    // Created in init and deleted in cleanup, so each slot sees the same six assets.
    RecordsEnv *m_env = nullptr;
};

void TestAssetPicker::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    // Adds one asset in department 财务科 with the given code, name, spec and category path. Scrapped
    // ones are stored but are never listed.
    auto add = [this](const char *code, const char *name, const char *spec, const char *type, bool scrapped) {
        RecordsEnv::Asset a;
        a.code = QString::fromUtf8(code);
        a.name = QString::fromUtf8(name);
        a.spec = QString::fromUtf8(spec);
        a.type = QString::fromUtf8(type);
        a.dept = QStringLiteral("财务科");
        a.scrapped = scrapped;
        m_env->addAsset(a);
    };
    add("B-02", "联想电脑", "T480", "\\\\办公设备\\计算机", false);
    add("A-01", "笔记本电脑", "X1 Carbon", "\\\\办公设备\\计算机\\笔记本", false);
    add("a-03", "激光打印机", "HP 1020", "\\\\办公设备\\打印机", false);
    // The % in the code and the spec lets the filter rows check that a typed % matches literally
    // rather than as a wildcard.
    add("C%04", "轿车", "100%电动", "\\\\运输设备", false);
    add("A-05", "旧电脑", "T60", "\\\\办公设备\\计算机", true);
    // An asset with an empty code, which sorts first by code.
    add("", "无编码电脑", "", "\\\\办公设备\\计算机", false);
}

void TestAssetPicker::cleanup()
{
    delete m_env;
    m_env = nullptr;
}

QStringList TestAssetPicker::codes(TDLGassetXZ &dlg) const
{
    QStringList out;
    DataGrid *g = dlg.grid();
    // A grid that is not open yields an empty list instead of reading rows.
    for (int r = 0; g->isOpen() && r < g->rowCount(); ++r)
        out << g->value(r, "F_code").toString();
    return out;
}

QTreeWidgetItem *TestAssetPicker::nodeByPath(QTreeWidget *tree, const QString &path) const
{
    // Depth-first search comparing each node's likecode with the full category path. Returns null
    // when no node in the subtree has it.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *item) -> QTreeWidgetItem * {
        if (nodeData(item).likecode == path)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem *hit = find(item->child(i)))
                return hit;
        return nullptr;
    };
    // Only the first top-level item is searched, the single root.
    return find(tree->topLevelItem(0));
}

void TestAssetPicker::filters_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QStringList>("expected");
    // Ordered by code; the scrapped A-05 never shows.
    QTest::newRow("none") << "" << "" << "" << QStringList{"", "A-01", "a-03", "B-02", "C%04"};
    QTest::newRow("code prefix, any case") << "a" << "" << "" << QStringList{"A-01", "a-03"};
    // Code matching is a prefix test, so "01" finds nothing although A-01 ends with it.
    QTest::newRow("code is a prefix, not a substring") << "01" << "" << "" << QStringList{};
    QTest::newRow("percent in code is literal") << "C%" << "" << "" << QStringList{"C%04"};
    // Names match anywhere: three listed names contain 电脑, while 旧电脑 is scrapped.
    QTest::newRow("name anywhere") << "" << "电脑" << "" << QStringList{"", "A-01", "B-02"};
    QTest::newRow("spec anywhere, percent literal") << "" << "" << "0%" << QStringList{"C%04"};
    // Spec and name combine: T480 contains "t4" when case is ignored, and its name contains 电脑.
    QTest::newRow("spec and name") << "" << "电脑" << "t4" << QStringList{"B-02"};
    // A lone quote must neither match nor raise a message, which filters checks through msg.
    QTest::newRow("quote matches nothing, no error") << "'" << "" << "" << QStringList{};
}

void TestAssetPicker::filters()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, spec);
    QFETCH(QStringList, expected);
    TDLGassetXZ dlg;
    dlg.preparePick(QString());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("固定资产选择"));
    // Every change of a field searches again.
    dlg.findChild<QLineEdit *>("edtCode")->setText(code);
    dlg.findChild<QLineEdit *>("edtName")->setText(name);
    dlg.findChild<QLineEdit *>("edtSpec")->setText(spec);
    QCOMPARE(codes(dlg), expected);
    QVERIFY2(m_env->msg->messages.isEmpty(), qPrintable(m_env->messages().join("; ")));
}

void TestAssetPicker::categorySubtreeAndRoot()
{
    TDLGassetXZ dlg;
    dlg.preparePick(QString());
    QTreeWidget *tree = dlg.tree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("资产类型"));
    // The root is current at first, so no category narrows the list.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QTreeWidgetItem *computers = nodeByPath(tree, "\\\\办公设备\\计算机");
    QVERIFY(computers);
    tree->setCurrentItem(computers);
    // Searching from a category includes its sub-categories: 笔记本 under 计算机 brings in A-01.
    emit tree->itemDoubleClicked(computers, 0);
    QCOMPARE(codes(dlg), (QStringList{"", "A-01", "B-02"})); // with the sub-category 笔记本
    QTreeWidgetItem *office = nodeByPath(tree, "\\\\办公设备");
    tree->setCurrentItem(office);
    // Category and code combine: under 办公设备, the prefix "a" leaves A-01 and a-03.
    dlg.findChild<QLineEdit *>("edtCode")->setText("a");
    QCOMPARE(codes(dlg), (QStringList{"A-01", "a-03"}));
    tree->setCurrentItem(nodeByPath(tree, "\\\\运输设备"));
    // RefreshGrid runs the search for the newly current 运输设备 node with prefix "a" still typed,
    // giving an empty list; clearing the code then lists C%04.
    dlg.RefreshGrid();
    QCOMPARE(codes(dlg), QStringList{});
    dlg.findChild<QLineEdit *>("edtCode")->clear();
    QCOMPARE(codes(dlg), QStringList{"C%04"});
    tree->setCurrentItem(tree->topLevelItem(0));
    // With the root current again, BitBtn3 brings back all five assets that are not scrapped.
    dlg.findChild<QPushButton *>("BitBtn3")->click();
    QCOMPARE(codes(dlg).size(), 5);
}

void TestAssetPicker::pickAndCancel()
{
    // Cancel keeps the initial code; OK takes the current row's code; a
    // double click in the grid picks too.
    struct Case
    {
        const char *typed;
        int action; // 0 cancel, 1 OK, 2 double click, 3 OK on an empty list
        const char *expected;
    };
    // Each case opens PickAsset with ZZ-99. Cancel, and OK on an empty list, return ZZ-99
    // unchanged; OK returns the current row's code; a double click on row 0 picks that row.
    const Case cases[] = {{"B", 0, "ZZ-99"}, {"B", 1, "B-02"}, {"a-03", 2, "a-03"}, {"nothing", 3, "ZZ-99"}};
    for (const Case &c : cases) {
        // PickAsset runs the dialog modally, so a zero timer acts inside it. c is captured by
        // reference and stays valid because PickAsset blocks until the dialog closes.
        QTimer::singleShot(0, this, [&c] {
            auto *dlg = qobject_cast<TDLGassetXZ *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->findChild<QLineEdit *>("edtCode")->setText(QString::fromUtf8(c.typed));
            if (c.action == 0)
                dlg->findChild<QPushButton *>("BitBtn2")->click();
            else if (c.action == 2)
                emit dlg->grid()->rowDoubleClicked(0);
            else
                dlg->findChild<QPushButton *>("BitBtn1")->click();
        });
        QCOMPARE(TDLGassetXZ::PickAsset(nullptr, "ZZ-99"), QString::fromUtf8(c.expected));
    }
}

void TestAssetPicker::addAssetThroughTheCard()
{
    TDLGassetXZ dlg;
    dlg.preparePick(QString());
    const int listed = dlg.grid()->rowCount();
    bool pickerMode = false;
    // BitBtn4 opens the card modally. From the timer it must be in picker mode, with CheckBox1 and
    // DBNavigator1 hidden and the add title, and Button1 saves D-06.
    QTimer::singleShot(0, this, [&pickerMode] {
        auto *card = qobject_cast<TfrmAssetEdit *>(QApplication::activeModalWidget());
        QVERIFY(card);
        pickerMode = card->isPicker() && !card->findChild<QCheckBox *>("CheckBox1")->isVisible() &&
                     !card->findChild<QWidget *>("DBNavigator1")->isVisible() &&
                     card->windowTitle() == QStringLiteral("固定资产资料 - 新增");
        card->findChild<QLineEdit *>("edtcode")->setText("D-06");
        card->findChild<QLineEdit *>("edtName")->setText("新扫描仪");
        card->findChild<QPushButton *>("Button1")->click();
    });
    dlg.findChild<QPushButton *>("BitBtn4")->click();
    QVERIFY(pickerMode);
    // count returns the query's single value, here the new F_ID.
    const int id = m_env->count("select F_ID from t_Assets where F_code = 'D-06'");
    QVERIFY(id > 0);
    // Saving through the card also sets F_mainID to the asset's own F_ID.
    QCOMPARE(m_env->count("select F_mainID from t_Assets where F_ID = ?", {id}), id);
    // The list is not searched again; the next search lists the new asset.
    QCOMPARE(dlg.grid()->rowCount(), listed);
    dlg.RefreshGrid();
    QVERIFY(codes(dlg).contains("D-06"));
}

void TestAssetPicker::screenshot()
{
    const QString dir = shotFolder();
    // Screenshots are taken only when a shot folder is configured; otherwise the slot is skipped.
    if (dir.isEmpty())
        QSKIP("TOREVAL_SHOT_DIR not set");
    TDLGassetXZ dlg;
    dlg.preparePick(QString());
    dlg.tree()->expandAll();
    dlg.show();
    QApplication::processEvents();
    QVERIFY(dlg.grab().save(dir + "/picker.png"));
}

QTEST_MAIN(TestAssetPicker)
#include "tst_assetpicker.moc"
