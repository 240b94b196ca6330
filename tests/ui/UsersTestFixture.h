#pragma once
// Shared set-up of the tests of login, operators and the operation log: a
// fresh database of the engine under test behind a data module, a program
// folder of its own (config.ini), scripted message boxes, and a stand-in for
// the main window that carries the commands under their agreed names.
#include "TestSupport.h"
#include "WindowShots.h"

#include "core/AppPaths.h"
#include "db/PasswordHash.h"
#include "ui/common/LoginState.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace toreval::test {

class UsersEnv
{
public:
    UsersEnv()
    {
        AppPaths::setProgramFolderOverride(home.path());
        LoginState::instance().reset();
        LoginState::instance().Settings = nullptr;
        msg = std::make_shared<ScriptedMessageService>();
        MessageService::install(msg);
        files = std::make_shared<ScriptedFileDialogService>();
        FileDialogService::install(files);
        t = std::make_unique<TestDatabase>();
        if (!t->ok())
            return;
        dm = std::make_unique<TdmData>();
        dm->setDatabase(t->take());
    }
    ~UsersEnv()
    {
        dm.reset(); // the connection goes before the test database is dropped
        t.reset();
        MessageService::install(nullptr);
        FileDialogService::install(nullptr);
        LoginState::instance().reset();
        AppPaths::setProgramFolderOverride(QString());
    }
    bool ok() const { return t && dm && dm->database(); }
    QString error() const { return t ? t->error() : QString(); }
    Database &db() { return *dm->database(); }

    // An operator written straight into the tables; returns its F_ID.
    int addOperator(const QString &name, const QString &password, bool disabled = false,
                    const QString &dept = QString(), int scope = 0, const QString &deptQX = QString(),
                    const QStringList &rightCodes = {}, const QString &memo = QString())
    {
        db().exec(QStringLiteral("insert into OperList(F_Name,F_PassWord,F_Mem,F_Flag,F_dept,F_deptFlag,F_deptQX) "
                                 "values(?,?,?,?,?,?,?)"),
                  {name, PasswordHash::hash(password), memo, disabled ? 1 : 0, dept, scope, deptQX});
        for (const QString &code : rightCodes)
            db().exec(QStringLiteral("insert into OperLimit(F_OperName,F_lmtName) "
                                     "select ?, F_name from Limits where F_code = ?"),
                      {name, code});
        return db().scalar(QStringLiteral("select max(F_ID) from OperList")).toInt();
    }
    QString storedPassword(const QString &name)
    {
        return db().scalar(QStringLiteral("select F_PassWord from OperList where F_Name = ?"), {name}).toString();
    }
    // "operator|text" of every log row, oldest first.
    QStringList logRows()
    {
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("select F_EmpName, F_OperType from LogRec order by F_ID"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        return rows;
    }
    // Right names held by an operator, sorted.
    QStringList rightNames(const QString &name)
    {
        QStringList names;
        QSqlQuery q = db().exec(QStringLiteral("select F_lmtName from OperLimit where F_OperName = ? order by F_lmtName"),
                                {name});
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    QString rightName(const QString &code)
    {
        return db().scalar(QStringLiteral("select F_name from Limits where F_code = ?"), {code}).toString();
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return db().scalar(sql, values).toInt();
    }
    // Makes an operator the logged-in one without the login window.
    void loginAs(const QString &name) { LoginState::instance().CurrentOperator = name; }

    QTemporaryDir home;
    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TdmData> dm;
    std::shared_ptr<ScriptedMessageService> msg;
    std::shared_ptr<ScriptedFileDialogService> files;
};

// A stand-in for the main window: every command as one QAction, placed in
// the menu bar, the toolbar and the asset grid's pop-up menu as the register
// places them, with keyboard shortcuts, and counting how often each one ran.
class FakeMainWindow : public QMainWindow
{
public:
    FakeMainWindow()
    {
        setObjectName(QStringLiteral("FrmMain"));
        const QList<QPair<QString, QStringList>> menus = {
            {QStringLiteral("mi100"), {"101", "102", "103", "104", "105", "106", "107"}},
            {QStringLiteral("mi200"),
             {"201", "204", "202", "203", "205", "206", "207", "208", "209", "210", "212", "213"}},
            {QStringLiteral("mi300"), {"301", "302", "303", "304", "305", "306", "307", "308"}},
            {QStringLiteral("mi400"), {"401", "402", "403", "404", "405", "407", "406", "408"}},
            {QStringLiteral("mi500"), {"501", "502", "503", "504", "505"}},
        };
        for (const auto &m : menus) {
            QMenu *menu = menuBar()->addMenu(m.first);
            menu->setObjectName(m.first);
            for (const QString &code : m.second)
                menu->addAction(command(code));
        }
        command(QStringLiteral("211")); // no menu, toolbar or key
        QToolBar *tb = addToolBar(QStringLiteral("ToolBar1"));
        tb->setObjectName(QStringLiteral("ToolBar1"));
        for (const char *code : {"205", "206", "207", "208", "201", "204", "202", "203"})
            tb->addAction(command(QString::fromLatin1(code)));
        popup = new QMenu(this);
        popup->setObjectName(QStringLiteral("pmAsset"));
        for (const char *code : {"201", "207", "202", "203", "204", "205", "206", "307", "212", "213"})
            popup->addAction(command(QString::fromLatin1(code)));
        popup->addAction(command(QStringLiteral("nEditZC")));
        popup->addAction(command(QStringLiteral("408")));
        addAction(command(QStringLiteral("408"))); // reachable while its menu is hidden
        QToolBar *tabs = addToolBar(QStringLiteral("tbRecords"));
        tabs->setObjectName(QStringLiteral("tbRecords"));
        for (int n = 901; n <= 909; ++n)
            tabs->addAction(command(QString::number(n)));

        // The register's keys, then one distinct key for every other command.
        command("201")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        command("202")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
        command("203")->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_Delete)});
        const QList<Qt::KeyboardModifiers> mods = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                                   Qt::AltModifier, Qt::ControlModifier | Qt::ShiftModifier};
        int k = 0;
        for (QAction *a : std::as_const(m_commands)) {
            if (!a->shortcut().isEmpty() || a->objectName() == QLatin1String("Action211"))
                continue;
            const Qt::KeyboardModifiers mod = mods.at(k / 12);
            const Qt::Key key = Qt::Key(Qt::Key_F1 + k % 12);
            a->setShortcut(QKeySequence(QKeyCombination(mod, key)));
            ++k;
        }
        auto *panel = new QLabel(statusBar());
        panel->setObjectName(QStringLiteral("StatusBar1Panel1"));
        statusBar()->addWidget(panel);
        setCentralWidget(new QLabel(QStringLiteral("资产台账")));
        resize(800, 500);
    }

    // "Action201", "nEditZC" or a bare code.
    QAction *command(const QString &nameOrCode)
    {
        const QString name = nameOrCode.at(0).isDigit() ? QStringLiteral("Action") + nameOrCode : nameOrCode;
        if (QAction *a = m_commands.value(name))
            return a;
        auto *a = new QAction(name, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, name] { ++runs[name]; });
        m_commands.insert(name, a);
        return a;
    }
    QMenu *menu(const QString &name) { return findChild<QMenu *>(name); }
    QStringList commandNames() const { return m_commands.keys(); }

    QHash<QString, int> runs;
    QMenu *popup = nullptr;

private:
    QHash<QString, QAction *> m_commands;
};

} // namespace toreval::test
