// The maintenance windows driven through their named controls: backup and
// restore (TFrmDataBack, TDlgSelectPath), data clearing (TFrmDataClear) and the
// import wizard (TfrmExcelImport), with the scripted message, file and prompt
// services. Screenshots of every window and wizard page go to
// $TMPDIR/toreval-maintenance-shots.
#include "TestSupport.h"

#include "core/AppPaths.h"
#include "core/IniSettings.h"
#include "db/Backup.h"
#include "db/OperatorStore.h"
#include "db/PasswordHash.h"
#include "db/RestoreService.h"
#include "ui/common/GridModel.h"
#include "ui/common/LoginState.h"
#include "ui/common/DesktopService.h"
#include "ui/common/MessageService.h"
#include "ui/common/TdmData.h"
#include "ui/maintenance/ImportModels.h"
#include "ui/maintenance/MaintenanceShared.h"
#include "ui/maintenance/TDlgSelectPath.h"
#include "ui/maintenance/TFrmDataBack.h"
#include "ui/maintenance/TFrmDataClear.h"
#include "ui/maintenance/TfrmExcelImport.h"
#include "ui/reference/TextPromptService.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <xlsxwriter.h>

using namespace toreval;
using namespace toreval::test;

// Each slot opens the maintenance windows on a fresh test database and drives them by the object
// names of their controls. Scripted message, file, prompt and desktop services stand in for every
// dialog: answers are queued before a click and consumed in the order the window asks. The slot
// then reads the texts and calls those services recorded, and checks the rows, files and log
// entries that result.
class TestMaintenanceWindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every slot and builds the state all helpers rely on. The program folder is
    // pointed at a new temporary directory, and the four scripted services are installed before
    // any window exists. The connection is taken from m_t into m_dm, so db() reaches it through
    // m_dm from then on. The admin's password is reset to "adm-1", which restoreThroughWindow
    // types. A restore that chose to restart would call the quit handler, which fails the slot.
    void init();
    // Undoes init: the folder runner and quit handler are cleared and the login state is reset.
    // m_dm, which holds the taken database, is deleted before m_t. The services are uninstalled,
    // and the folder override is dropped before the temporary directory it names is removed.
    void cleanup();

    void backupWindowShowsTheStoredSettings();
    void saveSettingsCreatesTheFolder();
    void twoBackupsOnOneDay();
    void backupRefusesATargetThatIsNotAFile();
    void restoreAsksForTheOperatorsPassword();
    void restoreRefusesAFileThatIsNotOurs();
    void restoreAfterAListWasShown();
    void restoreNamesTheOtherWorkstations();
    void folderPickerReturnsTheChosenFolder();
    void clearingTicksAndClears();
    void clearingFailureRollsBack();
    void importWizardRunsThroughTheFourPages();
    void importWizardMarksEveryRow();
    void importWizardUpdatesOrSkipsHeldCodes();
    void importWizardOpensOnTheSheetWithRows();
    void importWizardStaysOnAMissingFile();
    void destructiveQuestionsDefaultToNo();

private:
    // Valid only between init and cleanup, while m_dm holds the connection taken from m_t.
    Database &db() { return *m_dm->database(); }
    // Returns the first column of the first row as an int. It also serves to fetch a single F_ID,
    // as in importWizardUpdatesOrSkipsHeldCodes.
    int count(const QString &sql) { return db().scalar(sql).toInt(); }
    // Looks the control up by object name among all descendants of w. When no control has that
    // name it logs the name and returns null.
    template <typename T> T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // QAbstractButton::click emits the signals at once, so the window's whole handler, including
    // every scripted question, runs before this returns.
    void click(QWidget &w, const char *name) { child<QPushButton>(w, name)->click(); }
    // Shows the widget and waits 50 ms so it is laid out and painted before grab renders it. The
    // folder is created on each call, so the first screenshot needs no set-up.
    void shot(QWidget &w, const QString &name)
    {
        QDir().mkpath(QDir::temp().filePath("toreval-maintenance-shots"));
        w.show();
        QTest::qWait(50);
        w.grab().save(QDir::temp().filePath("toreval-maintenance-shots/" + name + ".png"));
    }
    QString fixture(const QString &name) { return sourceDir() + "/tests/fixtures/import/" + name; }
    // Lists the headings the import maps for t_Assets, in F_ID order. Tests use a heading's
    // position in this list as the field index, e.g. PreviewModel::columnOf(mapped.indexOf("单价"))
    // for the price column of the preview.
    QStringList mappedHeadings()
    {
        QStringList mapped;
        QSqlQuery q =
            db().exec("select F_Field from cfg_import where F_tablename = 't_Assets' and F_iFlag = 1 order by F_ID");
        while (q.next())
            mapped << q.value(0).toString();
        return mapped;
    }
    // The preview of a file, reached through the first three pages.
    void toPreview(TfrmExcelImport &frm, const QString &file)
    {
        child<QLineEdit>(frm, "edtFile")->setText(file);
        click(frm, "btnNext");
        click(frm, "btnNext");
        click(frm, "btnNext");
        QCOMPARE(frm.step(), 3);
    }
    // One entry per preview row, in row order: the status text of the mark column.
    QStringList markTexts(PreviewModel *preview)
    {
        QStringList out;
        for (int r = 0; r < preview->rowCount(); ++r)
            out << preview->data(preview->index(r, PreviewModel::kMarkColumn)).toString();
        return out;
    }
    // The window's backup writes to this name in the chosen folder, so tests find today's file
    // without knowing how the name is built.
    QString todayFile(const QString &folder) { return Backup::dailyFileName(folder, QDate::currentDate()); }
    // An operator with a password and the given rights (codes of Limits).
    void addOperator(const QString &name, const QString &password, const QStringList &rights)
    {
        db().exec("insert into OperList(F_Name, F_PassWord, F_Flag, F_deptFlag) values(?, ?, 0, 0)",
                  {name, PasswordHash::hash(password)});
        for (const QString &code : rights)
            db().exec("insert into OperLimit(F_OperName, F_lmtName) select ?, F_name from Limits where F_code = ?",
                      {name, code});
    }
    // A backup of the database as it is now, in the backup folder "bk".
    QString savedBackup()
    {
        const QString folder = m_home->filePath("bk");
        // Creates the folder first, since the backup is written straight into it.
        QDir().mkpath(folder);
        const QString file = folder + "/saved.back";
        QString error;
        if (!Backup::backupTo(db(), file, &error))
            qWarning("backup: %s", qPrintable(error));
        return file;
    }
    // Restores from file through the window, logged in as admin with the password "adm-1".
    void restoreThroughWindow(TFrmDataBack &frm, const QString &file)
    {
        m_prompts->answers = {"adm-1"};
        m_files->answers = {file};
        m_msg->answers = {AnswerYes, AnswerNo};
        click(frm, "btnRestore");
    }

    // Owned here, deleted in cleanup after the program-folder override that points into it is
    // cleared.
    QTemporaryDir *m_home = nullptr;
    TestDatabase *m_t = nullptr;
    TdmData *m_dm = nullptr;
    // The shared pointers keep the installed services reachable, so slots can queue answers and
    // read the calls and texts recorded.
    std::shared_ptr<ScriptedMessageService> m_msg;
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::shared_ptr<ScriptedTextPromptService> m_prompts;
    std::shared_ptr<ScriptedDesktopService> m_desktop;
};

void TestMaintenanceWindows::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_home = new QTemporaryDir;
    AppPaths::setProgramFolderOverride(m_home->path());
    m_msg = std::make_shared<ScriptedMessageService>();
    MessageService::install(m_msg);
    m_files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(m_files);
    m_prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(m_prompts);
    m_t = new TestDatabase;
    QVERIFY2(m_t->ok(), qPrintable(m_t->error()));
    m_dm = new TdmData;
    m_dm->setDatabase(m_t->take());
    LoginState::instance().reset();
    LoginState::instance().CurrentOperator = "admin";
    db().exec("update OperList set F_PassWord = ? where F_Name = 'admin'", {PasswordHash::hash("adm-1")});
    TFrmDataBack::setQuitHandler([] { QFAIL("the program must not end in this test"); });
    m_desktop = std::make_shared<ScriptedDesktopService>();
    DesktopService::install(m_desktop);
}

void TestMaintenanceWindows::cleanup()
{
    TDlgSelectPath::setRunner({});
    TFrmDataBack::setQuitHandler({});
    LoginState::instance().reset();
    delete m_dm;
    m_dm = nullptr;
    delete m_t;
    m_t = nullptr;
    MessageService::install(nullptr);
    FileDialogService::install(nullptr);
    TextPromptService::install(nullptr);
    DesktopService::install(nullptr);
    AppPaths::setProgramFolderOverride(QString());
    delete m_home;
    m_home = nullptr;
}

void TestMaintenanceWindows::backupWindowShowsTheStoredSettings()
{
    // The window reads the backup folder from SysInfo.F_BakPath and the mode from
    // LoginState.BackupMode, so both are set before it is built.
    db().exec("update SysInfo set F_BakPath = ?", {m_home->filePath("bk")});
    LoginState::instance().BackupMode = 2;
    TFrmDataBack frm;
    QCOMPARE(frm.windowTitle(), QStringLiteral("系统备份及恢复"));
    QCOMPARE(child<QLineEdit>(frm, "edtBackPath")->text(), m_home->filePath("bk"));
    // BackupMode 2 checks rbMode2; the radio buttons follow the mode number.
    QVERIFY(child<QRadioButton>(frm, "rbMode2")->isChecked());
    QCOMPARE(child<QRadioButton>(frm, "rbMode3")->text(), QStringLiteral("每月一号备份"));
    shot(frm, "TFrmDataBack");
}

void TestMaintenanceWindows::saveSettingsCreatesTheFolder()
{
    const QString folder = m_home->filePath("new/backups");
    TFrmDataBack frm;
    child<QLineEdit>(frm, "edtBackPath")->setText(folder);
    child<QRadioButton>(frm, "rbMode3")->setChecked(true);
    // Refused creation: nothing saved.
    m_msg->answers = {AnswerNo};
    click(frm, "btnOK");
    QVERIFY(!QFileInfo(folder).isDir());
    QVERIFY(db().scalar("select F_BakPath from SysInfo").toString() != folder);
    // result() 0 means the dialog was neither accepted nor rejected; it stays open.
    QCOMPARE(frm.result(), 0);
    // Accepted: folder, settings file, SysInfo, login state.
    m_msg->clear();
    click(frm, "btnOK");
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(db().scalar("select F_BakPath from SysInfo").toString(), folder);
    // The mode also goes to the settings file, under section "config", key "ibak"; -1 would mean
    // the key is absent.
    QCOMPARE(IniSettings(AppPaths::settingsFile()).readInteger("config", "ibak", -1), 3);
    QCOMPARE(LoginState::instance().BackupMode, 3);
    QCOMPARE(m_msg->texts().last(), QStringLiteral("当前软件设置更改成功！"));
    QCOMPARE(frm.result(), int(QDialog::Accepted));
}

void TestMaintenanceWindows::twoBackupsOnOneDay()
{
    const QString folder = m_home->filePath("bk");
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    TFrmDataBack frm;
    // The path field is used trimmed, so the file lands in folder itself, not in a folder whose
    // name ends in blanks.
    child<QLineEdit>(frm, "edtBackPath")->setText(folder + "  "); // used trimmed
    // The first backup asks to create the missing folder and then whether to compact the database.
    // The two answers match those questions in that order.
    m_msg->answers = {AnswerYes /* create */, AnswerNo /* compact */};
    click(frm, "btnBackup");
    const QString file = todayFile(folder);
    QVERIFY2(QFileInfo(file).size() > 0, qPrintable(m_msg->texts().join("|")));
    QCOMPARE(m_msg->texts().last(), QStringLiteral("数据备份成功！"));
    QVERIFY(m_msg->texts().contains(QStringLiteral("是否需要压缩当前数据库！")));

    // The second backup of the day asks; No keeps the first file.
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('B1', '打印机', 0)");
    // Keeps the first backup's bytes, to prove the refused overwrite left the file untouched.
    const QByteArray first = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    m_msg->clear();
    m_msg->answers = {AnswerNo};
    click(frm, "btnBackup");
    // Only one message, the overwrite question, so No ends the backup before the compaction
    // question.
    QCOMPARE(m_msg->messages.size(), 1);
    QCOMPARE(m_msg->messages.first().kind, int(MsgQuestion));
    // The question names the file with native separators and breaks its line with \r.
    QCOMPARE(m_msg->messages.first().text, QStringLiteral("备份文件 \"%1\" 已经存在，\r真的要复盖当前备份吗？")
                                               .arg(QDir::toNativeSeparators(file)));
    QFile f1(file);
    QVERIFY(f1.open(QIODevice::ReadOnly));
    QCOMPARE(f1.readAll(), first);
    // Yes replaces it (compaction too this time).
    m_msg->clear();
    // Yes to the overwrite, then Yes to compaction.
    m_msg->answers = {AnswerYes, AnswerYes};
    click(frm, "btnBackup");
    QCOMPARE(m_msg->texts().last(), QStringLiteral("数据备份成功！"));
    // Only the one daily file remains: the replacement leaves no second copy in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    // Two log rows, one for the first backup and one for the third; the refused second writes
    // none.
    QCOMPARE(count("select count(*) from LogRec where F_OperType like '备份数据%'"), 2);
}

// Today's backup file is replaced by the new copy in one rename: a pipe (or a device) standing
// under that name is refused, not replaced.
void TestMaintenanceWindows::backupRefusesATargetThatIsNotAFile()
{
    const QString folder = m_home->filePath("bk");
    QDir().mkpath(folder);
    const QString file = todayFile(folder);
    // A FIFO stands under today's backup name, so the window finds an existing entry and asks to
    // replace it.
    QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    TFrmDataBack frm;
    child<QLineEdit>(frm, "edtBackPath")->setText(folder);
    m_msg->answers = {AnswerYes /* replace */, AnswerNo /* compact */};
    click(frm, "btnBackup");
    // Two messages, the replace question and the error, so the compaction question is never
    // reached.
    QCOMPARE(m_msg->texts().size(), 2);
    QVERIFY2(m_msg->texts().last().startsWith(QStringLiteral("数据备份失败！\n")), qPrintable(m_msg->texts().last()));
    QVERIFY(m_msg->texts().last().contains(QStringLiteral("不是普通文件")));
    QCOMPARE(m_msg->messages.last().kind, int(MsgError));
    struct stat st {};
    // stat shows the FIFO still in place, so the refused backup neither removed nor replaced it.
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // A failed backup writes no log row.
    QCOMPARE(count("select count(*) from LogRec where F_OperType like '备份数据%'"), 0);
}

// The restore asks for the password of the operator logged in (with the right of the window),
// not a code shared by every copy of the program. A wrong one changes nothing.
void TestMaintenanceWindows::restoreAsksForTheOperatorsPassword()
{
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    // The backup holds only A1; B1 is added after, so a successful restore brings the count from 2
    // back to 1.
    const QString file = savedBackup();
    const QString folder = QFileInfo(file).absolutePath();
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('B1', '打印机', 0)");
    // clerk gets the right 503 and guest only 101. Later in this slot guest is stopped for lacking
    // the right that clerk has.
    addOperator("clerk", "Mi-ma 1", {"503"});
    addOperator("guest", "guest-pw", {"101"});
    // The password asked for is that of the operator logged in, so the entries below are checked
    // against clerk's password.
    LoginState::instance().CurrentOperator = "clerk";

    TFrmDataBack frm;
    child<QLineEdit>(frm, "edtBackPath")->setText(folder);
    {
        // Built only for its screenshot; the restore itself asks through the scripted prompt
        // service.
        TDlgRestoreCode prompt(&frm);
        shot(prompt, "TDlgRestoreCode");
    }
    // The old fixed code, the administrator's and another operator's password, other letter
    // case, a trailing blank, nothing.
    for (const QString typed : {"582947", "adm-1", "guest-pw", "mi-ma 1", "Mi-ma 1 ", ""}) {
        m_msg->clear();
        m_prompts->answers = {typed};
        m_files->answers = {file};
        m_msg->answers = {AnswerYes, AnswerNo};
        click(frm, "btnRestore");
        QCOMPARE(m_prompts->calls.last().caption, QStringLiteral("密码提示"));
        QCOMPARE(m_prompts->calls.last().label, QStringLiteral("请输入恢复密码"));
        QCOMPARE(m_msg->texts(), QStringList{"对不起,恢复密码错误，你没有恢复数据的权限！"});
        QCOMPARE(m_msg->messages.last().kind, int(MsgError));
    }
    // No wrong password got as far as the file dialog.
    QVERIFY(m_files->calls.isEmpty());
    QCOMPARE(count("select count(*) from t_Assets"), 2);
    QVERIFY(child<QPushButton>(frm, "btnRestore")->isEnabled());

    // The operator's own password, the file, Yes to the warning, No to the restart.
    m_msg->clear();
    m_prompts->answers = {"Mi-ma 1"};
    m_files->answers = {file};
    m_msg->answers = {AnswerYes, AnswerNo};
    click(frm, "btnRestore");
    // The file dialog opens at the folder in edtBackPath, with the backup filter first.
    QCOMPARE(m_files->calls.last().folder, folder);
    QCOMPARE(m_files->calls.last().filter, QStringLiteral("备份文件 (*.back);;所有文件 (*)"));
    QCOMPARE(m_msg->texts(), QStringList({"此操作将使上次备份以来的所有数据丢失，是否继续？", "数据恢复成功,重新启动当前程序吗？"}));
    QCOMPARE(count("select count(*) from t_Assets"), 1);
    QCOMPARE(db().scalar("select F_code from t_Assets").toString(), QStringLiteral("A1"));
    QCOMPARE(count("select count(*) from LogRec where F_OperType like '恢复数据%'"), 1);
    QVERIFY(child<QPushButton>(frm, "btnRestore")->isEnabled());
    QCOMPARE(frm.windowTitle(), QStringLiteral("系统备份及恢复"));
    // No to the warning changes nothing.
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('C1', '桌子', 0)");
    m_prompts->answers = {"Mi-ma 1"};
    m_files->answers = {file};
    m_msg->answers = {AnswerNo};
    click(frm, "btnRestore");
    QCOMPARE(count("select count(*) from t_Assets"), 2);

    // An operator without the right is stopped before the question.
    LoginState::instance().CurrentOperator = "guest";
    m_msg->clear();
    // The number of prompts so far, so the check below proves guest was never asked for a
    // password.
    const qsizetype asked = m_prompts->calls.size();
    m_prompts->answers = {"guest-pw"};
    m_files->answers = {file};
    click(frm, "btnRestore");
    QCOMPARE(m_msg->texts(), QStringList{"您没有此项操作的权限！"});
    QCOMPARE(m_prompts->calls.size(), asked);
    QCOMPARE(count("select count(*) from t_Assets"), 2);
}

void TestMaintenanceWindows::restoreRefusesAFileThatIsNotOurs()
{
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    const QString file = m_home->filePath("notes.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Text that is no backup, in a file with a non-backup name, to check the refusal that follows.
    f.write("这不是备份");
    f.close();
    TFrmDataBack frm;
    m_prompts->answers = {"adm-1"};
    m_files->answers = {file};
    // Only Yes to the warning is queued: the refused restore ends with its error, before any
    // restart question.
    m_msg->answers = {AnswerYes};
    click(frm, "btnRestore");
    QVERIFY(m_msg->texts().last().startsWith(QStringLiteral("恢复失败！")));
    QCOMPARE(m_msg->messages.last().kind, int(MsgError));
    QCOMPARE(count("select count(*) from t_Assets"), 1);
    // After a failure the restore button is enabled again for another attempt.
    QVERIFY(child<QPushButton>(frm, "btnRestore")->isEnabled());
}

// A list shown before keeps connections of its own (its count, the page read ahead): the
// restore closes them first, and the list reads the restored rows on them afterwards.
void TestMaintenanceWindows::restoreAfterAListWasShown()
{
    {
        // 700 assets coded L0000 to L0699, in one transaction. That is enough rows for the list to
        // cache at least two pages.
        Transaction tx(db());
        for (int i = 0; i < 700; ++i)
            db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values(?, '资产', 0)",
                      {QStringLiteral("L%1").arg(i, 4, 10, QChar('0'))});
        tx.commit();
    }
    const QString file = savedBackup();
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('B1', '打印机', 0)");
    GridModel list;
    // Totals are counted in the background, so the list holds a connection of its own besides
    // db(). waitForTotals waits for that count.
    list.setTotalsInBackground(true);
    QString error;
    QVERIFY2(list.open(db(), RowSource("select F_ID, F_code from t_Assets"), &error), qPrintable(error));
    QVERIFY(list.waitForTotals());
    QCOMPARE(list.rowCount(), 701);
    // QTRY_VERIFY polls until the second page is cached, read on the list's own connection.
    QTRY_VERIFY(list.cachedPages() >= 2); // the second page, read on the list's own connection
    // At least one other connection to the same database is open when the restore starts.
    QVERIFY(Database::openConnectionsTo(Database::targetKey(db().spec()), &db()) >= 1);

    TFrmDataBack frm;
    restoreThroughWindow(frm, file);
    QCOMPARE(m_msg->texts(), QStringList({"此操作将使上次备份以来的所有数据丢失，是否继续？", "数据恢复成功,重新启动当前程序吗？"}));
    // 700 rows: the backup's, without B1, which was added after the backup.
    QCOMPARE(count("select count(*) from t_Assets"), 700);
    // The list is refreshed on the same model after the restore. Its count and pages must show the
    // restored 700 rows.
    QVERIFY(list.refresh(&error));
    QVERIFY(list.waitForTotals());
    QCOMPARE(list.rowCount(), 700);
    QTRY_VERIFY(list.cachedPages() >= 2);
    QCOMPARE(list.value(699, "F_code").toString(), QStringLiteral("L0699"));
}

// On a server, another workstation connected to the database is named, and the restore waits
// until it has gone.
void TestMaintenanceWindows::restoreNamesTheOtherWorkstations()
{
    if (db().engine() != Engine::PostgreSQL)
        QSKIP("an SQLite file in use elsewhere cannot say by whom (see the restore of tst_restore)");
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    const QString file = savedBackup();
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('B1', '打印机', 0)");
    // Another workstation: a session of another program, open and idle.
    ConnectionSpec otherSpec = m_t->spec();
    otherSpec.setOption("application_name", "workstation-2");
    QProcess other;
    // psql with -X skips its start-up file and with -q stays quiet. It then waits idle on its open
    // standard input, a session that keeps its connection.
    other.start(RestoreService::pgProgram("psql"), {"-X", "-q", "-d", otherSpec.conninfo()});
    QVERIFY(other.waitForStarted());
    // QTRY_COMPARE waits until the session shows in pg_stat_activity, so the restore surely meets
    // it.
    QTRY_COMPARE(count("select count(*) from pg_stat_activity where application_name = 'workstation-2'"), 1);

    TFrmDataBack frm;
    restoreThroughWindow(frm, file);
    // Three messages: the warning, the notice that the database is in use, and the failure naming
    // the workstations.
    QCOMPARE(m_msg->texts().size(), 3);
    QCOMPARE(m_msg->texts().at(1), QStringLiteral("数据库正在被使用！请确定已关闭其它使用该数据库程序！"));
    const QString failed = m_msg->texts().at(2);
    QVERIFY2(failed.startsWith(QStringLiteral("恢复失败！\n以下工作站正在使用该数据库")), qPrintable(failed));
    // The failure names the other session's client address, its application name and its user.
    QVERIFY2(failed.contains(QStringLiteral("127.0.0.1")) && failed.contains(QStringLiteral("程序 workstation-2"))
                 && failed.contains(QStringLiteral("用户 ") + otherSpec.user),
             qPrintable(failed));
    QCOMPARE(count("select count(*) from t_Assets"), 2);
    {
        // A real box with the failure text, built only for the screenshot.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), failed, QMessageBox::Ok, &frm);
        shot(box, "restore-in-use");
    }

    // Closing psql's input ends psql, and with it the other session, so the second restore finds
    // no other workstation.
    other.closeWriteChannel(); // the workstation leaves
    QVERIFY(other.waitForFinished());
    m_msg->clear();
    restoreThroughWindow(frm, file);
    QCOMPARE(m_msg->texts().last(), QStringLiteral("数据恢复成功,重新启动当前程序吗？"));
    QCOMPARE(count("select count(*) from t_Assets"), 1);
}

void TestMaintenanceWindows::folderPickerReturnsTheChosenFolder()
{
    const QString a = m_home->filePath("a"), b = m_home->filePath("b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    {
        // The dialog trims the folder it is given, so blanks around a still select a.
        TDlgSelectPath dlg("  " + a + " ");
        QCOMPARE(dlg.windowTitle(), QStringLiteral("选择文件路径"));
        QCOMPARE(dlg.chosenFolder(), a);
        shot(dlg, "TDlgSelectPath");
    }
    TFrmDataBack frm;
    child<QLineEdit>(frm, "edtBackPath")->setText(a);
    // The runner takes the place of the dialog's own run. It selects b and reports Accepted, so
    // the window copies b into the path field.
    TDlgSelectPath::setRunner([&](TDlgSelectPath *d) {
        d->selectFolder(b);
        return int(QDialog::Accepted);
    });
    child<QAbstractButton>(frm, "btnSelectPath")->click();
    QCOMPARE(child<QLineEdit>(frm, "edtBackPath")->text(), b);
    // A folder selected in a rejected dialog is ignored: the field keeps b.
    TDlgSelectPath::setRunner([&](TDlgSelectPath *d) {
        d->selectFolder(a);
        return int(QDialog::Rejected);
    });
    child<QAbstractButton>(frm, "btnSelectPath")->click();
    QCOMPARE(child<QLineEdit>(frm, "edtBackPath")->text(), b);
}

void TestMaintenanceWindows::clearingTicksAndClears()
{
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    // A row in t_code, whose box stays unticked, to prove the clearing only empties the ticked
    // tables.
    db().exec("insert into t_code(F_type, F_name) values('dept', '财务部')");
    TFrmDataClear frm;
    QCOMPARE(frm.windowTitle(), QStringLiteral("数据清理"));
    QVERIFY(frm.ticked().isEmpty());
    // The register takes the six record boxes along, not the last three.
    frm.box(DataClearStore::Assets)->setChecked(true);
    QCOMPARE(frm.ticked().size(), 7);
    QVERIFY(!frm.box(DataClearStore::Documents)->isChecked());
    frm.box(DataClearStore::Assets)->setChecked(false);
    QVERIFY(frm.ticked().isEmpty());
    click(frm, "btnAll");
    // btnAll ticks all 10 boxes, btnNone unticks them.
    QCOMPARE(frm.ticked().size(), 10);
    click(frm, "btnNone");
    QVERIFY(frm.ticked().isEmpty());
    shot(frm, "TFrmDataClear");

    frm.box(DataClearStore::Assets)->setChecked(true);
    // No to the question: nothing happens.
    m_msg->answers = {AnswerNo};
    click(frm, "btnOK");
    QCOMPARE(count("select count(*) from t_Assets"), 1);
    // Yes, and yes to the backup offered before.
    m_msg->clear();
    // Yes to clearing, Yes to the backup offered before it, and Yes to creating the backup folder
    // set on the next line.
    m_msg->answers = {AnswerYes, AnswerYes, AnswerYes /* create the backup folder */};
    db().exec("update SysInfo set F_BakPath = ?", {m_home->filePath("bk")});
    click(frm, "btnOK");
    QCOMPARE(m_msg->messages.first().text,
             QStringLiteral("数据清理，将删除所有列表框所选中的所有数据表的数据，\r建议您在清理之前，备份当前数据，真的要清除当前数据吗？"));
    // The offered backup is written as today's daily file in the SysInfo folder before the tables
    // are emptied.
    QVERIFY(QFileInfo(todayFile(m_home->filePath("bk"))).size() > 0);
    QCOMPARE(m_msg->texts().last(), QStringLiteral("数据清理成功！"));
    QCOMPARE(count("select count(*) from t_Assets"), 0);
    QCOMPARE(count("select count(*) from t_code"), 1);
    QCOMPARE(count("select count(*) from LogRec where F_OperType like '数据清理%'"), 1);
}

void TestMaintenanceWindows::clearingFailureRollsBack()
{
    db().exec("insert into t_Assets(F_code, F_name, F_delFlag) values('A1', '电脑', 0)");
    // Dropping t_ZYrec, one of the tables Assets takes along, makes the clearing fail.
    db().exec("drop table t_ZYrec");
    TFrmDataClear frm;
    frm.box(DataClearStore::Assets)->setChecked(true);
    // Yes to clearing, No to the backup, so the failure comes from the clearing itself.
    m_msg->answers = {AnswerYes, AnswerNo};
    click(frm, "btnOK");
    QVERIFY(m_msg->texts().last().startsWith(QStringLiteral("操作失败，请检查连接...")));
    QCOMPARE(m_msg->messages.last().kind, int(MsgError));
    // t_Assets still has its row after the failure.
    QCOMPARE(count("select count(*) from t_Assets"), 1);
}

void TestMaintenanceWindows::importWizardRunsThroughTheFourPages()
{
    TfrmExcelImport frm;
    frm.resize(1366, 768);
    QCOMPARE(frm.windowTitle(), QStringLiteral("Excel 数据导入"));
    QCOMPARE(frm.step(), 0);
    QVERIFY(!child<QPushButton>(frm, "btnPrior")->isEnabled());
    // The sample workbook is put beside the program, and its headings are the mapping's.
    QCOMPARE(child<QLineEdit>(frm, "edtSample")->text(), TfrmExcelImport::samplePath());
    SheetTable sample;
    QString error;
    QVERIFY2(SheetReader::readSheet(TfrmExcelImport::samplePath(), QString(), &sample, &error), qPrintable(error));
    const QStringList mapped = mappedHeadings();
    QCOMPARE(sample.headings, mapped);

    m_files->answers = {fixture("assets.xlsx")};
    // The file button asks the file service; the scripted answer fills the file field.
    click(frm, "btnOpenFile");
    QCOMPARE(m_files->calls.last().title, QStringLiteral("请选择excel源文件"));
    shot(frm, "TfrmExcelImport-0");
    click(frm, "btnNext");
    QCOMPARE(frm.step(), 1);
    QCOMPARE(child<QComboBox>(frm, "cbbTable")->currentText(), QStringLiteral("assets"));
    auto *sheetGrid = child<QTableView>(frm, "gridSheet");
    // Four rows below the heading row, counting the row that holds only a remark.
    QCOMPARE(sheetGrid->model()->rowCount(), 4);
    // Dates show as dates, and the rows carry the sheet's row numbers.
    QCOMPARE(sheetGrid->model()->index(0, int(frm.sheet().headings.indexOf("购入日期"))).data().toString(),
             QStringLiteral("2024-03-15"));
    // Row headers carry the sheet's own row numbers: the heading is row 1, so data row index 3 is
    // sheet row 5.
    QCOMPARE(sheetGrid->model()->headerData(3, Qt::Vertical).toInt(), 5);
    shot(frm, "TfrmExcelImport-1");

    click(frm, "btnNext");
    QCOMPARE(frm.step(), 2);
    QCOMPARE(frm.mappingHeadings().value(0), QStringLiteral("编码"));
    QVERIFY(frm.missingHeadings().contains(QStringLiteral("制造厂家")));
    const int factory = int(mapped.indexOf("制造厂家"));
    // A mapped heading the sheet lacks maps to an empty heading, keeping its position, and
    // lblMissing names it.
    QCOMPARE(frm.mappingHeadings().value(factory), QString());
    QVERIFY(child<QLabel>(frm, "lblMissing")->text().contains("制造厂家"));
    shot(frm, "TfrmExcelImport-2");

    click(frm, "btnNext");
    QCOMPARE(frm.step(), 3);
    QCOMPARE(child<QPushButton>(frm, "btnNext")->text(), QStringLiteral("完成"));
    PreviewModel *preview = frm.previewModel();
    QAbstractItemModelTester tester(preview, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(preview->rowCount(), 4);
    QCOMPARE(preview->headerData(0, Qt::Horizontal).toString(), QStringLiteral("状态"));
    QCOMPARE(markTexts(preview),
             QStringList({"新增", "新增", "空行（编码和名称都为空，不导入）", "新增"}));
    // Preview column 0 is the status mark, and columnOf(i) turns mapping index i into its preview
    // column. The code, mapping index 0, shows "00123", and the date shows as a date.
    QCOMPARE(preview->data(preview->index(0, PreviewModel::columnOf(0))).toString(), QStringLiteral("00123"));
    QCOMPARE(preview->data(preview->index(0, PreviewModel::columnOf(int(mapped.indexOf("购入日期"))))).toString(),
             QStringLiteral("2024-03-15"));
    QCOMPARE(child<QLabel>(frm, "lblSummary")->text(),
             QStringLiteral("新增 3 行，编码已存在 0 行，文件内编码重复 0 行，无效 0 行，空行 1 行（不导入）"));
    auto *grid = child<QTableView>(frm, "gridPreview");
    const int dept = PreviewModel::columnOf(int(mapped.indexOf("使用部门")));
    // Batch edit without selected rows: the hint.
    grid->setCurrentIndex(preview->index(0, dept));
    grid->clearSelection();
    grid->actions().at(0)->trigger();
    QCOMPARE(m_msg->texts().last(), QStringLiteral("请选中要更新的行，前面的固定行显示为箭头，\r表示选中行！"));
    // Rows 1 and 2 get the department typed in the value prompt.
    grid->selectRow(0);
    grid->selectionModel()->select(preview->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell to the department column without dropping rows 0 and 1 from
    // the selection. The action edits the current cell's column in every selected row.
    grid->selectionModel()->setCurrentIndex(preview->index(1, dept), QItemSelectionModel::NoUpdate);
    m_prompts->answers = {"信息部"};
    grid->actions().at(0)->trigger();
    // The prompt starts with the field name of the column, here F_useDept.
    QCOMPARE(m_prompts->calls.last().initial, QStringLiteral("F_useDept"));
    QCOMPARE(preview->data(preview->index(0, dept)).toString(), QStringLiteral("信息部"));
    QCOMPARE(preview->data(preview->index(1, dept)).toString(), QStringLiteral("信息部"));
    // A number column refuses a text that is no number.
    const int price = PreviewModel::columnOf(int(mapped.indexOf("单价")));
    // A price that is no number is refused with a message, and the cell keeps its value.
    QVERIFY(!preview->setData(preview->index(0, price), "很贵"));
    QCOMPARE(m_msg->texts().last(), QStringLiteral("字段“单价”出错，导入失败！"));
    QCOMPARE(preview->data(preview->index(0, price)).toString(), QStringLiteral("3500.5"));
    // The mark column is not edited.
    QVERIFY(!(preview->flags(preview->index(0, 0)) & Qt::ItemIsEditable));
    // Delete the last row (ZC004), after the question.
    grid->selectRow(3);
    m_msg->answers = {AnswerYes};
    // Action 1 deletes the selected rows after a Yes. Row 3 goes, leaving three rows.
    grid->actions().at(1)->trigger();
    QCOMPARE(m_msg->texts().last(), QStringLiteral("真的要删除当前选中的多行数据吗？"));
    QCOMPARE(preview->rowCount(), 3);
    shot(frm, "TfrmExcelImport-3");
    // The preview only edits its own rows; the database is written on 完成 alone.
    QCOMPARE(count("select count(*) from t_Assets"), 0); // nothing before 完成

    click(frm, "btnNext");
    QCOMPARE(m_msg->texts().last(), QStringLiteral("导入非常成功，请检查资料表核对！"));
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    // The remark-only row is no asset.
    QCOMPARE(count("select count(*) from t_Assets"), 2);
    QCOMPARE(count("select count(*) from t_Assets where F_useDept = '信息部'"), 2);
    // The import's clean-up sets F_mainID to the row's own F_ID and F_EndValue to 0 on the
    // imported rows.
    QCOMPARE(count("select count(*) from t_Assets where F_mainID = F_ID and F_EndValue = 0"), 2);
    QCOMPARE(frm.importedCount(), 2);
    QCOMPARE(count("select count(*) from LogRec where F_OperType like '导入资产：新增 2 条，更新 0 条，跳过 0 行%'"), 1);
}

// Every row is previewed with its mark; the clerk stops, or skips the invalid rows and keeps
// them, with their reasons, in a workbook of their own.
void TestMaintenanceWindows::importWizardMarksEveryRow()
{
    TfrmExcelImport frm;
    toPreview(frm, fixture("assets-badnumber.csv"));
    PreviewModel *preview = frm.previewModel();
    QCOMPARE(preview->rowCount(), 4);
    // Row 1 is invalid because its original value "一千二" cannot be read as a number. The mark names
    // the field and the reason.
    QCOMPARE(markTexts(preview), QStringList({"新增", "无效：原值，“一千二”不是数值",
                                              "空行（编码和名称都为空，不导入）", "新增"}));
    const int origin = PreviewModel::columnOf(int(mappedHeadings().indexOf("原值")));
    QCOMPARE(preview->data(preview->index(1, origin)).toString(), QStringLiteral("一千二"));
    // The cell keeps the text as read, and its tooltip gives the reason.
    QCOMPARE(preview->data(preview->index(1, origin), Qt::ToolTipRole).toString(), QStringLiteral("“一千二”不是数值"));
    QVERIFY(child<QPushButton>(frm, "btnNext")->isEnabled());
    auto *invalid = child<QComboBox>(frm, "cbbInvalid");
    QVERIFY(invalid->isEnabled());
    // The choice for held codes is disabled because no row holds one; the invalid-row choice
    // defaults to 停止.
    QVERIFY(!child<QComboBox>(frm, "cbbExisting")->isEnabled());
    QCOMPARE(invalid->currentText(), QStringLiteral("停止"));
    shot(frm, "TfrmExcelImport-3-marks-small");
    // The first screenshot shows the default size, the second the page at 1366×768.
    frm.resize(1366, 768);
    shot(frm, "TfrmExcelImport-3-marks");

    // Stopped by default: the row is named, nothing is written, the wizard stays.
    click(frm, "btnNext");
    // With 停止 the message lists the invalid row by sheet row number. The wizard stays on page 3
    // and writes nothing.
    QVERIFY2(m_msg->texts().last().startsWith(QStringLiteral("有 1 行不能导入，导入已停止，没有写入任何资料：\n"
                                                             "第 3 行：无效：原值，“一千二”不是数值\n")),
             qPrintable(m_msg->texts().last()));
    QCOMPARE(frm.step(), 3);
    QCOMPARE(frm.result(), 0);
    QCOMPARE(count("select count(*) from t_Assets"), 0);

    // A corrected value makes the row new; typing the wrong one again makes it invalid.
    QVERIFY(preview->setData(preview->index(1, origin), "1200"));
    QCOMPARE(markTexts(preview).at(1), QStringLiteral("新增"));
    QVERIFY(!preview->setData(preview->index(1, origin), "一千二"));
    QCOMPARE(markTexts(preview).at(1), QStringLiteral("新增"));
    click(frm, "btnPrior");
    // Going back a page and forward again rebuilds the preview from the sheet, bringing back the
    // original invalid value.
    click(frm, "btnNext"); // back and forth rebuilds the preview from the sheet
    QCOMPARE(markTexts(preview).at(1), QStringLiteral("无效：原值，“一千二”不是数值"));

    // Skipping the invalid row: the others are imported, and the skipped one is saved on request.
    child<QComboBox>(frm, "cbbInvalid")->setCurrentText(QStringLiteral("跳过"));
    const QString saved = m_home->filePath("skipped.xlsx");
    // Yes to saving the skipped rows; the file service gives the path of the workbook.
    m_msg->answers = {AnswerYes};
    m_files->answers = {saved};
    click(frm, "btnNext");
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QVERIFY(m_msg->texts().contains(QStringLiteral("导入非常成功，请检查资料表核对！\n新增 2 条，更新 0 条，跳过 1 行。")));
    QCOMPARE(m_msg->texts().last(), QStringLiteral("有 1 行没有导入。要把这些行连同原因保存为电子表格吗？"));
    QCOMPARE(count("select count(*) from t_Assets"), 2);
    SheetTable kept;
    QString error;
    QVERIFY2(SheetReader::readSheet(saved, QString(), &kept, &error), qPrintable(error));
    // The saved sheet holds the mapped columns followed by three extra ones. They are the remark,
    // the original sheet row (3 for this row) and the reason for not importing.
    QCOMPARE(kept.headings.mid(kept.headings.size() - 3),
             QStringList({"备注", "原行号", "未导入原因"}));
    QCOMPARE(kept.rows.size(), 1);
    QCOMPARE(kept.rows.at(0).value(0), QVariant("ZC002"));
    QCOMPARE(kept.rows.at(0).value(7), QVariant("一千二"));
    QCOMPARE(kept.rows.at(0).value(13), QVariant(3.0));
    QCOMPARE(kept.rows.at(0).value(14), QVariant("无效：原值，“一千二”不是数值"));
}

// Codes the register holds: skipped, or their assets updated (keeping the asset), inside the
// operator's department scope.
void TestMaintenanceWindows::importWizardUpdatesOrSkipsHeldCodes()
{
    db().exec("insert into t_Assets(F_code, F_name, F_useDept, F_price, F_delFlag) values('zc002', '旧打印机', '行政部', 1, 0)");
    db().exec("insert into t_Assets(F_code, F_name, F_useDept, F_price, F_delFlag) values('ZC004', '旧办公桌', '财务部', 1, 0)");
    db().exec("update t_Assets set F_mainID = F_ID");
    // The held asset's F_ID, to show that the update keeps the same row rather than inserting a
    // new one.
    const int heldId = count("select F_ID from t_Assets where F_code = 'zc002'");
    // The operator sees the 行政部 only.
    LoginState::instance().DeptScope = 1;
    LoginState::instance().OperatorDept = QStringLiteral("行政部");
    TfrmExcelImport frm;
    toPreview(frm, fixture("assets.csv"));
    // Row 0 is invalid, its department being out of scope. ZC002 matches the held "zc002". ZC004
    // is held but its asset is in 财务部, outside the scope.
    QCOMPARE(markTexts(frm.previewModel()),
             QStringList({"无效：使用部门，不在您的部门范围内", "编码已存在", "空行（编码和名称都为空，不导入）",
                          "编码已存在（资产不在您的部门范围内）"}));
    LoginState::instance().DeptScope = 0;
    // Removing a row recomputes every mark with the scope of now. With DeptScope 0 both held codes
    // read as plain 编码已存在.
    frm.previewModel()->removeRowsAt({0}); // renews the marks with the scope of now
    QCOMPARE(markTexts(frm.previewModel()),
             QStringList({"编码已存在", "空行（编码和名称都为空，不导入）", "编码已存在"}));

    child<QComboBox>(frm, "cbbExisting")->setCurrentText(QStringLiteral("更新"));
    // No answers the offer to save the skipped rows, which the empty row counts as.
    m_msg->answers = {AnswerNo}; // no need to keep the skipped rows
    click(frm, "btnNext");
    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(frm.lastOutcome().updated, 2);
    QCOMPARE(count("select count(*) from t_Assets"), 2);
    // The update keeps the held row's F_ID and takes the name and price from the sheet.
    QCOMPARE(count("select F_ID from t_Assets where F_code = 'zc002'"), heldId);
    QCOMPARE(db().scalar("select F_name from t_Assets where F_code = 'zc002'").toString(), QStringLiteral("打印机"));
    QCOMPARE(db().scalar("select F_price from t_Assets where F_code = 'ZC004'").toDouble(), 500.0);
}

// A workbook whose first sheet holds only a note opens on the sheet with the rows.
void TestMaintenanceWindows::importWizardOpensOnTheSheetWithRows()
{
    const QString file = m_home->filePath("notes-first.xlsx");
    // Built with libxlsxwriter: a first sheet holding one note cell, then a sheet with a heading
    // row and one asset.
    lxw_workbook *wb = workbook_new(QFile::encodeName(file).constData());
    worksheet_write_string(workbook_add_worksheet(wb, "说明"), 0, 0, "资产在下一张表", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "资产");
    worksheet_write_string(ws, 0, 0, "编码", nullptr);
    worksheet_write_string(ws, 0, 1, "名称", nullptr);
    worksheet_write_string(ws, 1, 0, "A1", nullptr);
    worksheet_write_string(ws, 1, 1, "电脑", nullptr);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    TfrmExcelImport frm;
    child<QLineEdit>(frm, "edtFile")->setText(file);
    click(frm, "btnNext");
    QCOMPARE(frm.step(), 1);
    auto *sheets = child<QComboBox>(frm, "cbbTable");
    QCOMPARE(sheets->count(), 2);
    // The wizard passes over the note sheet and opens on the one with rows.
    QCOMPARE(sheets->currentText(), QStringLiteral("资产"));
    QCOMPARE(frm.sheet().rows.size(), 1);
    // The note is still there to choose.
    sheets->setCurrentIndex(0);
    // Calls the slot directly so that frm.sheet() is reloaded from the note sheet.
    frm.sheetChosen(0);
    QCOMPARE(frm.sheet().name, QStringLiteral("说明"));
}

void TestMaintenanceWindows::importWizardStaysOnAMissingFile()
{
    TfrmExcelImport frm;
    child<QLineEdit>(frm, "edtFile")->setText(m_home->filePath("nothing.xls"));
    click(frm, "btnNext");
    QCOMPARE(frm.step(), 0);
    // A missing file keeps the wizard on page 0 with a message.
    QVERIFY(m_msg->texts().last().startsWith(QStringLiteral("请选择要导入的excel源文件！")));
    // An unreadable workbook too.
    const QString bad = m_home->filePath("bad.xlsx");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A file named .xlsx whose content cannot be read as a workbook; it too keeps the wizard on
    // page 0.
    f.write("PK\x03\x04 broken");
    f.close();
    child<QLineEdit>(frm, "edtFile")->setText(bad);
    click(frm, "btnNext");
    QCOMPARE(frm.step(), 0);
    // The sample opens with the desktop's program; when none opens it, the clerk reads why.
    m_desktop->refusal = QStringLiteral("系统中没有可以打开此类文件（Excel 工作簿）的程序。");
    click(frm, "btnOpenSample");
    QCOMPARE(m_desktop->opened, QStringList{TfrmExcelImport::samplePath()});
    QCOMPARE(m_msg->texts().last(),
             QStringLiteral("无法打开例子Excel文件：系统中没有可以打开此类文件（Excel 工作簿）的程序。"));
    // With the sample deleted, the button reports the missing file instead of asking the desktop.
    QFile::remove(TfrmExcelImport::samplePath());
    click(frm, "btnOpenSample");
    QCOMPARE(m_msg->texts().last(), QStringLiteral("例子Excel文件不存在，请检查！"));
}

// With the real message boxes: Enter on the question of a restore, a clearing
// or an overwrite answers No.
void TestMaintenanceWindows::destructiveQuestionsDefaultToNo()
{
    // Without a scripted service the real QMessageBox runs, and its modal loop blocks
    // AskDestructive until a button is pressed.
    MessageService::install(nullptr);
    QString shownText;
    QTimer poll;
    poll.setInterval(20);
    // Every 20 ms the timer looks for the active modal box. It records the text, checks that No is
    // the default button and presses Return, which picks that default.
    connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shownText = box->text();
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    poll.start();
    QCOMPARE(AskDestructive(QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？")), int(AnswerNo));
    poll.stop();
    QCOMPARE(shownText, QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？"));
    // The scripted service goes back, so the rest of the run and cleanup see the same state as the
    // other slots.
    MessageService::install(m_msg);
}

QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenancewindows.moc"
