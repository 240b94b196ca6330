// A database error reaches the user, on the engine under test: the register's list, a depreciation
// report and the reminders say what could not be done and give the engine's reason on the next
// line; the picture operations and the record tabs do the same, and leave what is stored on show.
// Errors are provoked by renaming away a table the operation reads.
#include "RecordsTestFixture.h"

#include "core/Clock.h"
#include "db/AttachmentStore.h"
#include "db/PictureStore.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DeptBox.h"
#include "ui/records/TfrmAssetEdit.h"
#include "ui/reference/TextPromptService.h"
#include "ui/register/PictureList.h"
#include "ui/statistics/TfrmAssetNDzjtj.h"
#include "ui/statistics/TfrmAwokeGl.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace toreval;
using namespace toreval::test;

namespace {

// Encodes a 16×12 single-colour PNG in memory. Blue is used for the stored picture and red for the
// file added in the "add" row.
QByteArray png(const QColor &color)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each test hides one table its operation reads, provokes the operation, checks the error message,
// and the parametrised test then checks that the stored rows are unchanged.
class TestDbErrors : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void registerListThatCannotBeReadSaysWhy();
    void reportThatCannotBeComputedSaysWhy();
    void remindersThatCannotBeReadSayWhyAndStay();
    void assetCardThatCannotBeReadNeverOverwritesIt();
    void formerlySilentOperationsSayWhy_data();
    void formerlySilentOperationsSayWhy();

private:
    // Renames a table away (and back at cleanup), so that every statement on it fails.
    void hide(const QString &table);
    // The message shown with `first` as its first line; its reason must name the hidden table.
    void expectFailure(const QString &first);
    PictureList *pictures();

    RecordsEnv *m_env = nullptr;
    // Both scripted services are installed globally in init and removed in cleanup. Answers are
    // queued on them before the command that asks is triggered.
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::shared_ptr<ScriptedTextPromptService> m_prompts;
    // Name of the table currently renamed away, or empty. Only one table is hidden at a time, and
    // both cleanup and expectFailure read it.
    QString m_hidden;
    int m_asset = 0;
};

void TestDbErrors::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(m_files);
    m_prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(m_prompts);
    // The tile cache is cleared so that tiles drawn in an earlier test are not served without
    // reading the picture table.
    PictureList::clearTileCache();
    m_asset = m_env->addAsset("ZC-1", "一号");
}

void TestDbErrors::cleanup()
{
    // The table is renamed back before the environment is deleted, since the rename needs its
    // database.
    if (m_env && !m_hidden.isEmpty())
        m_env->db().exec(QStringLiteral("alter table %1_gone rename to %1").arg(m_hidden));
    m_hidden.clear();
    FileDialogService::install(nullptr);
    TextPromptService::install(nullptr);
    delete m_env;
    m_env = nullptr;
    // Resets the fixed today set by the reminder test.
    Clock::setToday(QDate());
}

void TestDbErrors::hide(const QString &table)
{
    // For example, t_Assets becomes t_Assets_gone; the result of exec is not checked.
    m_env->db().exec(QStringLiteral("alter table %1 rename to %1_gone").arg(table));
    m_hidden = table;
}

// Looks for the first message whose first line equals `first`, trailing space included, and
// ignores all others. That message must be an error, and the text after its first newline must
// mention the hidden table, case-insensitively. m_hidden must already be set. When no message
// matches, every shown message is listed as kind|text.
void TestDbErrors::expectFailure(const QString &first)
{
    QStringList shown;
    for (const ScriptedMessageService::Entry &m : std::as_const(m_env->msg->messages)) {
        shown << QString::number(m.kind) + QLatin1Char('|') + m.text;
        if (m.text.section(QLatin1Char('\n'), 0, 0) != first)
            continue;
        QCOMPARE(m.kind, int(MsgError));
        // The engine's reason: both engines name the table they could not find.
        const QString reason = m.text.section(QLatin1Char('\n'), 1);
        QVERIFY2(reason.contains(m_hidden, Qt::CaseInsensitive), qPrintable(m.text));
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no message \"%1\" among:\n%2").arg(first, shown.join(QLatin1Char('\n')))));
}

// Reuses the main window if there is one, selects the test asset's row by F_ID and shows tab 2,
// whose picture list is returned. qobject_cast gives null if that widget is not a PictureList.
PictureList *TestDbErrors::pictures()
{
    TFrmMain *main = m_env->main ? m_env->main.get() : m_env->makeMain();
    main->assetGrid()->locate("F_ID", m_asset);
    main->showTab(2);
    return qobject_cast<PictureList *>(main->pictureList());
}

void TestDbErrors::registerListThatCannotBeReadSaysWhy()
{
    TFrmMain *main = m_env->makeMain();
    // The list is read once while the table is present, and the messages are cleared, so only the
    // refresh's message is found.
    QCOMPARE(main->assetGrid()->rowCount(), 1);
    m_env->msg->clear();
    hide(QStringLiteral("t_Assets"));
    main->Refresh();
    expectFailure(QStringLiteral("打开操作失败，请检查数据连接... "));
}

void TestDbErrors::reportThatCannotBeComputedSaysWhy()
{
    TfrmAssetNDzjtj w;
    m_env->msg->clear();
    hide(QStringLiteral("t_Assets"));
    // The date is set before hiding has any effect on the query, so only the table read fails.
    w.findChild<QDateEdit *>("dtpDate")->setDate(QDate(2024, 7, 28));
    w.tbQueryClick();
    expectFailure(QStringLiteral("折旧计算失败，请检查数据连接... "));
    // No figures are shown as if they were the year's.
    QVERIFY(!w.grid()->isOpen() || w.grid()->rowCount() == 0);
}

void TestDbErrors::remindersThatCannotBeReadSayWhyAndStay()
{
    // A fixed today keeps what counts as due independent of the real date.
    Clock::setToday(QDate(2024, 6, 10));
    hide(QStringLiteral("t_client"));
    QWidget main;
    TfrmAwokeGl *w = TfrmAwokeGl::ShowAtStart(&main);
    expectFailure(QStringLiteral("打开操作失败，请检查数据连接... "));
    // Not closed as if nothing were due: the window stays, to be refreshed.
    QVERIFY(w && w->isVisible());
    QVERIFY(!w->grid()->isOpen());
    w->close();
}

void TestDbErrors::assetCardThatCannotBeReadNeverOverwritesIt()
{
    // The table is hidden before the card loads, so ModifyMode cannot read the asset.
    hide(QStringLiteral("t_Assets"));
    TfrmAssetEdit card;
    card.PrepareEditor(TfrmAssetEdit::ModifyMode, m_asset);
    expectFailure(QStringLiteral("打开操作失败，请检查数据连接... "));
    // The connection is fine again, but the card never held the asset: its blank fields stay unsaved.
    m_env->db().exec(QStringLiteral("alter table t_Assets_gone rename to t_Assets"));
    // The table is already back, so m_hidden is cleared to stop cleanup and expectFailure from
    // using the old name.
    m_hidden.clear();
    m_env->msg->clear();
    card.findChild<QLineEdit *>("edtName")->setText(QStringLiteral("改名"));
    card.findChild<QPushButton *>("Button1")->click();
    // Saving is refused with exactly one message, and no database error follows.
    QCOMPARE(m_env->msg->texts(),
             QStringList{QStringLiteral("当前资产资料没有读出，不能保存，请关闭窗口后重新打开再修改！")});
    const QSqlRecord stored = m_env->row(m_asset);
    QCOMPARE(stored.value("F_name").toString(), QStringLiteral("一号"));
    QCOMPARE(stored.value("F_code").toString(), QStringLiteral("ZC-1"));
    // The name, code and origin value must still be the ones the asset was stored with.
    QCOMPARE(stored.value("F_OriginValue").toDouble(), 1000.0);
}

void TestDbErrors::formerlySilentOperationsSayWhy_data()
{
    // Each row names an operation keyword, the table to hide and the expected first line of the
    // error.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("picture list") << "list" << "T_ImageREC" << "打开查询失败，请检查数据连接... ";
    QTest::newRow("picture tile") << "tile" << "T_ImageREC" << "读取图片失败，请检查数据连接... ";
    QTest::newRow("add picture") << "add" << "T_ImageREC" << "新增图片失败，请检查数据连接... ";
    QTest::newRow("show or replace picture") << "replace" << "T_ImageREC" << "读取图片失败，请检查数据连接... ";
    QTest::newRow("rename picture") << "rename" << "T_ImageREC" << "图片更名失败，请检查数据连接... ";
    QTest::newRow("delete picture") << "delete" << "T_ImageREC" << "删除图片失败，请检查数据连接... ";
    QTest::newRow("delete accessory") << "accessory" << "T_SetREC" << "删除操作失败，请检查数据连接... ";
    QTest::newRow("delete document") << "document" << "T_FileREC" << "删除操作失败，请检查数据连接... ";
    QTest::newRow("sort the register") << "sort" << "t_Assets" << "打开操作失败，请检查数据连接... ";
    QTest::newRow("department box") << "departments" << "t_code" << "操作失败，请检查数据连接... ";
    QTest::newRow("code list box") << "codes" << "t_code" << "操作失败，请检查数据连接... ";
}

void TestDbErrors::formerlySilentOperationsSayWhy()
{
    QFETCH(QString, operation);
    QFETCH(QString, table);
    QFETCH(QString, message);

    // Every row first stores one picture, one accessory and one document, so each count at the end
    // expects exactly one row.
    const int picture = PictureStore(m_env->db()).add(m_asset, QStringLiteral("正面"), QStringLiteral(".png"),
                                                      png(Qt::blue));
    AttachmentStore attachments(m_env->db());
    AccessoryRecord accessory;
    accessory.name = QStringLiteral("电源");
    attachments.addAccessory(m_asset, accessory);
    DocumentRecord document;
    document.fileDate = QDate(2024, 3, 1);
    document.fileName = QStringLiteral("合同");
    attachments.addDocument(m_asset, document);

    if (operation == QLatin1String("list")) {
        // The main window is built while the table still exists, so only the picture list's own
        // load meets the missing table.
        m_env->makeMain();
        m_env->msg->clear();
        hide(table);
        pictures();
    } else if (operation == QLatin1String("tile")) {
        PictureList *list = pictures();
        // Waits up to 10 s for the first tiles. The cache is then cleared and the list reloaded
        // before the table is hidden, so the tiles drawn afterwards fail.
        QTRY_COMPARE_WITH_TIMEOUT(list->pendingTiles(), 0, 10000);
        // Read again, with the table gone before its tile is drawn.
        PictureList::clearTileCache();
        m_env->msg->clear();
        list->load(m_asset);
        hide(table);
        QTRY_COMPARE_WITH_TIMEOUT(list->pendingTiles(), 0, 10000);
        QCOMPARE(list->count(), 1); // still stored: it keeps its entry
    } else if (operation == QLatin1String("sort")) {
        DataGrid *grid = m_env->makeMain()->assetGrid();
        m_env->msg->clear();
        hide(table);
        // The sort must report failure by returning false.
        QVERIFY(!grid->setSortText(QStringLiteral("F_code DESC")));
    } else if (operation == QLatin1String("departments") || operation == QLatin1String("codes")) {
        QComboBox box;
        box.setEditable(true);
        if (operation == QLatin1String("codes"))
            fillCodeListBox(&box, QStringLiteral("usedept"));
        else
            fillDeptBoxByScope(&box);
        // The first fill, with the table present, yields three names; the second fill, after
        // hiding, must leave them in place.
        QCOMPARE(box.count(), 3); // 财务科, 设备科, 办公室
        m_env->msg->clear();
        hide(table);
        if (operation == QLatin1String("codes"))
            fillCodeListBox(&box, QStringLiteral("usedept"));
        else
            fillDeptBoxByScope(&box);
        QCOMPARE(box.count(), 3); // the names it had, not an empty list
    } else if (operation == QLatin1String("add")) {
        // The new picture is written to a file that the scripted file dialog then returns, and the
        // scripted prompt supplies its name.
        const QString file = m_env->home.filePath(QStringLiteral("new.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::red));
        f.close();
        pictures();
        m_files->answers << file;
        m_prompts->answers << QStringLiteral("背面");
        m_env->msg->clear();
        hide(table);
        // Action 901 adds a picture.
        m_env->main->action(901)->trigger();
    } else {
        // The accessory row uses tab 1 and the document row tab 3; replace, rename and delete use
        // the picture tab 2.
        const int tab = operation == QLatin1String("accessory") ? 1 : operation == QLatin1String("document") ? 3 : 2;
        PictureList *list = pictures();
        QTRY_COMPARE_WITH_TIMEOUT(list->pendingTiles(), 0, 10000);
        m_env->main->showTab(tab);
        if (tab == 2)
            list->setCurrentRow(0);
        else
            m_env->main->recordGrid(tab)->setCurrentRow(0);
        m_env->msg->clear();
        // Yes is queued for any confirmation, and a name is queued for the rename prompt.
        m_env->msg->answers << AnswerYes;
        m_prompts->answers << QStringLiteral("侧面");
        hide(table);
        // Replace triggers 902 and rename 904. Every other operation here triggers 903, including
        // the accessory and document deletes on their own tabs.
        const int command = operation == QLatin1String("replace") ? 902 : operation == QLatin1String("rename") ? 904 : 903;
        m_env->main->action(command)->trigger();
        if (tab == 2) {
            QCOMPARE(list->count(), 1); // nothing is taken off the list that is still stored
            QCOMPARE(list->item(0)->text(), QStringLiteral("正面"));
        }
    }
    expectFailure(message);
    // What is stored stays as it was.
    m_env->db().exec(QStringLiteral("alter table %1_gone rename to %1").arg(m_hidden));
    m_hidden.clear();
    // The stored picture must still exist under its original name.
    QCOMPARE(m_env->count("select count(*) from T_ImageREC where F_ID = ? and F_FileName = '正面'", {picture}), 1);
    QCOMPARE(m_env->count("select count(*) from T_ImageREC"), 1);
    QCOMPARE(m_env->count("select count(*) from T_SetREC"), 1);
    QCOMPARE(m_env->count("select count(*) from T_FileREC"), 1);
}

QTEST_MAIN(TestDbErrors)
#include "tst_dberrors.moc"
