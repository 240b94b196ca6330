// The command table is the one source of the register's menus, tool bars, pop-ups, keys and
// rights: what the register shows and binds is checked here against what the program defines
// (the layout written out by hand) and against the table's own entries.
#include "RecordsTestFixture.h"

#include "ui/app/CommandSetup.h"
#include "ui/common/CommandRights.h"
#include "ui/common/CommandTable.h"
#include "ui/common/DataGrid.h"
#include "ui/users/Rights.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

using namespace toreval;
using namespace toreval::test;

// Checks CommandTable against the register built from it: no key sequence belongs to two commands,
// the menu bar, menus, tool bars and pop-ups show the captions in the order written out here, each
// key is bound exactly once with the expected parent and context and runs its command, and each
// placed action maps to a table entry with a handler and the right CommandRights reports. init
// builds a RecordsEnv. cleanup clears the handler of every table command before deleting it,
// because tests install handlers that capture their locals. placedActions gathers the actions of
// the menu-bar menus, both tool bars and both pop-ups, skipping separators and missing widgets.
class TestCommandTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void noTwoCommandsShareAKey();
    void menusToolBarsAndPopupsAreLaidOut();
    void everyKeyIsBoundOnceAndRunsItsCommand();
    void everyPlacedCommandHasAHandlerAndItsRight();

private:
    // The captions of a menu or tool bar in order, "-" for a separator.
    static QStringList layout(const QWidget *widget);
    // Every action of the menus, the tool bars and the pop-ups of the register.
    QList<QAction *> placedActions() const;
    RecordsEnv *m_env = nullptr;
};

void TestCommandTable::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
}

void TestCommandTable::cleanup()
{
    // setCommandHandler is static, so without this the recording handlers of one test would stay
    // installed for the next, still capturing locals of a finished test.
    for (const CommandTable::Command &c : CommandTable::commands())
        TFrmMain::setCommandHandler(c.no, nullptr);
    delete m_env;
    m_env = nullptr;
}

QStringList TestCommandTable::layout(const QWidget *widget)
{
    QStringList captions;
    // actions() keeps the order in which they were added, so this list follows the order shown on
    // screen.
    for (const QAction *a : widget->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

QList<QAction *> TestCommandTable::placedActions() const
{
    TFrmMain *main = m_env->main.get();
    QList<QWidget *> places;
    for (QAction *m : main->menuBar()->actions())
        places << m->menu();
    places << main->findChild<QToolBar *>("ToolBar1") << main->assetGrid()->popupMenu()
           << main->findChild<QToolBar *>("ToolBar2") << main->findChild<QMenu *>("PopupMenu2");
    QList<QAction *> actions;
    for (QWidget *w : places) {
        // A missing tool bar or pop-up gives a null pointer and is skipped.
        if (!w)
            continue;
        for (QAction *a : w->actions())
            if (!a->isSeparator())
                actions << a;
    }
    return actions;
}

void TestCommandTable::noTwoCommandsShareAKey()
{
    // Maps each sequence to the first command that claimed it; a second claim fails with the
    // sequence and the command's name.
    QHash<QKeySequence, int> owner;
    for (const CommandTable::Command &c : CommandTable::commands()) {
        for (const CommandTable::Key &key : c.keys) {
            QVERIFY2(!owner.contains(key.sequence), qPrintable(key.sequence.toString() + " of " + c.name()));
            owner.insert(key.sequence, c.no);
        }
    }
    // The register's keys are all there.
    for (const auto &[keys, no] : QList<QPair<QKeySequence, int>>{
             {QKeySequence(Qt::CTRL | Qt::Key_A), 201},
             {QKeySequence(Qt::CTRL | Qt::Key_E), 202},
             {QKeySequence(Qt::CTRL | Qt::Key_S), 203},
             {QKeySequence(Qt::Key_Delete), 203},
             {QKeySequence(Qt::Key_F3), CommandTable::Find},
             {QKeySequence(Qt::Key_Escape), CommandTable::Close},
         })
        QCOMPARE(owner.value(keys), no);
}

void TestCommandTable::menusToolBarsAndPopupsAreLaidOut()
{
    TFrmMain *main = m_env->makeMain();
    QStringList bar;
    for (QAction *m : main->menuBar()->actions())
        bar << m->menu()->objectName() + ":" + m->text();
    QCOMPARE(bar, QStringList({"mi100:文件", "mi200:编辑", "mi300:输出", "mi400:统计", "mi500:数据", "miView:视图",
                               "miTools:工具", "miHelp:帮助"}));
    const QList<QPair<const char *, QStringList>> menus = {
        {"mi100", {"公司信息", "更改密码", "用户权限", "-", "选项...", "资产分类", "自定义设置", "工作日志", "-",
                   "重新登录", "退出系统"}},
        {"mi200", {"新增", "复制", "修改", "删除", "-", "变更", "维修", "借用", "报废", "-", "资产折旧", "历史资产",
                   "显示字段列表", "保存当前设置"}},
        {"mi300", {"导出", "报表设计", "-", "固定资产标签", "固定资产档案列表", "固定资产部门统计表", "固定资产档案卡",
                   "固定资分类统计表", "固定资产详单"}},
        {"mi400", {"统计", "-", "资产变更查询", "资产维修统计", "资产借用查询", "资产明细查询统计", "资产文档资料统计",
                   "资产附属配件统计", "固定资产年折旧表"}},
        {"mi500", {"导入资产资料", "清空导入空行", "系统数据清理", "数据备份恢复", "-", "压缩修复数据库", "连接网络数据库"}},
        {"miView", {"工具栏", "导航树", "状态栏"}},
        {"miTools", {"计算器", "笔记本"}},
        {"miHelp", {"帮助文件", "常见问题", "-", "自述文件", "最新功能", "-", "关于我们"}},
    };
    for (const auto &[name, captions] : menus)
        QCOMPARE(layout(main->findChild<QMenu *>(name)), captions);
    // The three view toggles start checked.
    for (const char *name : {"miViewToolbar", "miViewTree", "miViewStatus"})
        QVERIFY(main->findChild<QAction *>(name)->isChecked());
    QCOMPARE(layout(main->findChild<QToolBar *>("ToolBar1")),
             QStringList({"重新登录", "刷新", "-", "变更", "维修", "借用", "报废", "-", "新增", "复制", "修改", "删除",
                          "排序", "-", "关闭"}));
    QCOMPARE(layout(main->assetGrid()->popupMenu()),
             QStringList({"新增", "借用", "修改", "删除", "-", "复制", "变更", "维修", "-", "固定资分类统计表",
                          "显示字段列表", "保存当前设置", "批量更改当前资产类型"}));
    // The record tool bar and its pop-up share the same seven captions; the pop-up adds a
    // separator and two grid commands.
    const QStringList records = {"新增", "修改", "归还", "删除", "更名", "排序", "导出"};
    QCOMPARE(layout(main->findChild<QToolBar *>("ToolBar2")), records);
    QCOMPARE(layout(main->findChild<QMenu *>("PopupMenu2")),
             records + QStringList({"-", "显示字段列表", "保存当前设置"}));
    // One action per command, wherever it appears: hiding it hides it everywhere.
    QCOMPARE(main->findChildren<QAction *>("Action201").size(), 1);
}

void TestCommandTable::everyKeyIsBoundOnceAndRunsItsCommand()
{
    m_env->addAsset("ZC-1", "一号");
    TFrmMain *main = m_env->makeMain();
    QList<int> ran;
    // Window-handled commands get a handler that only records their number, so firing a shortcut
    // shows which command ran without opening a window.
    for (const CommandTable::Command &c : CommandTable::commands())
        if (c.handler == CommandTable::Handler::Window)
            TFrmMain::setCommandHandler(c.no, [&ran, no = c.no](TFrmMain *) { ran << no; });

    const QList<QShortcut *> shortcuts = main->findChildren<QShortcut *>();
    int keys = 0;
    for (const CommandTable::Command &c : CommandTable::commands()) {
        for (const CommandTable::Key &key : c.keys) {
            ++keys;
            const QString what = key.sequence.toString() + " of " + c.name();
            // Action-scope keys are the command action's own shortcut rather than a QShortcut, so
            // only the sequence is compared.
            if (key.scope == CommandTable::KeyScope::Action) {
                QCOMPARE(main->action(c.no)->shortcut(), key.sequence);
                continue;
            }
            QList<QShortcut *> bound;
            for (QShortcut *s : shortcuts)
                if (s->key() == key.sequence)
                    bound << s;
            // Exactly one QShortcut per sequence; two would make the key ambiguous.
            QVERIFY2(bound.size() == 1, qPrintable(what));
            QShortcut *s = bound.first();
            QCOMPARE(s->objectName(), QString::fromLatin1(key.objectName));
            const bool inGrid = key.scope == CommandTable::KeyScope::AssetGrid;
            // Grid keys belong to the asset grid and fire only while it or a child has focus; the
            // other keys belong to the main window and fire window-wide.
            QCOMPARE(s->parent(), inGrid ? static_cast<QObject *>(main->assetGrid()) : main);
            QCOMPARE(s->context(), inGrid ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
            if (c.handler == CommandTable::Handler::Window) {
                ran.clear();
                // Emitting activated directly runs the connected command without needing focus or
                // a shown window.
                emit s->activated();
                QVERIFY2(ran == QList<int>{c.no}, qPrintable(what));
            }
        }
    }
    // The table holds seven keys in all, among them the six register keys checked in
    // noTwoCommandsShareAKey.
    QCOMPARE(keys, 7);
    // No action carries a key besides the table's own (they would fire twice).
    for (QAction *a : main->findChildren<QAction *>())
        if (!a->shortcut().isEmpty())
            QCOMPARE(a->objectName(), QStringLiteral("miHelpFile"));
}

void TestCommandTable::everyPlacedCommandHasAHandlerAndItsRight()
{
    // The program's own handlers are installed, so hasCommandHandler reflects the real setup.
    InstallCommandHandlers();
    // A clerk holding a few rights: the placed commands show as CommandRights decides.
    const QStringList held = {"201", "205", "212", "301", "402", "504"};
    m_env->db().exec("insert into OperList(F_Name, F_PassWord, F_Flag, F_deptFlag) values('clerk', '', 0, 0)");
    for (const QString &code : held)
        m_env->db().exec("insert into OperLimit(F_OperName, F_lmtName) select 'clerk', F_name from Limits where F_code = ?",
                         {code});
    LoginState::instance().CurrentOperator = QStringLiteral("clerk");
    TFrmMain *main = m_env->makeMain();
    ApplyRights(main);

    // The lookup by name matches each action's objectName with its table entry.
    QHash<QString, const CommandTable::Command *> byName;
    for (const CommandTable::Command &c : CommandTable::commands())
        byName.insert(c.name(), &c);
    QStringList withoutHandler;
    int placed = 0;
    for (QAction *a : placedActions()) {
        ++placed;
        const CommandTable::Command *c = byName.value(a->objectName());
        QVERIFY2(c, qPrintable(a->objectName()));
        // main->action(no) must return this same object, the single action for the command.
        QCOMPARE(main->action(c->no), a);
        switch (c->handler) {
        case CommandTable::Handler::None:
            withoutHandler << a->objectName();
            break;
        case CommandTable::Handler::Window:
            QVERIFY2(TFrmMain::hasCommandHandler(c->no), qPrintable(a->objectName()));
            break;
        default:
            break;
        }
        // The record pane shows 更名, 排序, 导出 and 归还 by the tab as well.
        if (QList<int>{904, 905, 906, 909}.contains(c->no))
            continue;
        // A null right in the table means that no right is needed, compared as an empty string.
        const QString right = c->right ? QString::fromLatin1(c->right) : QString();
        QCOMPARE(CommandRights::rightOf(c->no), right);
        // Example: 201 is held, so a command needing 201 may run; a command needing 202, which is
        // not held, must be refused and hidden.
        const bool mayRun = right.isEmpty() || held.contains(right);
        QCOMPARE(CommandRights::allowed(c->no), mayRun);
        QVERIFY2(a->isVisible() == mayRun, qPrintable(a->objectName()));
    }
    // More than 80 placed actions rules out the loop passing over an empty or unbuilt register.
    QVERIFY(placed > 80);
    QCOMPARE(withoutHandler, QStringList());
    // A hidden command does not run from its key either.
    m_env->msg->clear();
    // 202 needs a right the clerk lacks, so runCommand refuses it, while Find is expected to run
    // under the same rights.
    QVERIFY(!main->runCommand(202));
    QVERIFY(main->runCommand(CommandTable::Find));
}

QTEST_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
