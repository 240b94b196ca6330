// Several processes on one SQLite file: the program's connections keep their hold on the file
// (and so on its write-ahead log) while connections of the program come and go.
#include "db/Backup.h"
#include "db/Database.h"
#include "db/DatabaseCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using namespace toreval;

namespace {

// Run as another process: opens the file with the library alone, runs the statement and closes.
constexpr const char *kOtherProcess = "TOREVAL_OTHER_PROCESS_SQL";

int runAsOtherProcess(const char *file, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(db, 5000);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 3;
}

bool otherProcess(const QString &file, const QString &sql)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOtherProcess), sql);
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {file});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestSqliteSharing : public QObject
{
    Q_OBJECT

private slots:
    // The program opens further connections of its own (counts, pictures, checks) while its
    // window's connection stays open. Another process that opens and closes the file after
    // that must still see the window's connection: it then neither removes the log nor is
    // its writing lost to the window.
    void anotherProcessSeesTheConnectionsThatStayOpen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("shared.db"));
        QString error;
        std::unique_ptr<Database> window = Database::createSqlite(file, &error);
        QVERIFY2(window, qPrintable(error));
        window->exec(QStringLiteral("create table t(x integer)"));
        window->exec(QStringLiteral("insert into t values(1)"));
        QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));

        // Connections that come and go beside it, and the checks that look at the file.
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<Database> passing = Database::open(ConnectionSpec::sqlite(file), &error);
            QVERIFY2(passing, qPrintable(error));
            QCOMPARE(passing->scalar(QStringLiteral("select count(*) from t")).toInt(), 1);
        }
        Backup::isDatabaseOfOurs(file); // not one of ours: a plain table
        DatabaseCheck::diagnoseSqliteFile(file, QString());

        QVERIFY(otherProcess(file, QStringLiteral("insert into t values(7)")));
        QVERIFY2(QFileInfo::exists(file + QStringLiteral("-wal")), "the other process removed the open log");
        QCOMPARE(window->scalar(QStringLiteral("select count(*) from t where x = 7")).toInt(), 1);
        QVERIFY(Database::sqliteFileOpenHere(file));

        // What the window writes now reaches the other processes and survives its closing.
        window->exec(QStringLiteral("insert into t values(8)"));
        QVERIFY(otherProcess(file, QStringLiteral("insert into t select x + 100 from t where x = 8")));
        QCOMPARE(window->scalar(QStringLiteral("select count(*) from t")).toInt(), 4);
        window.reset();
        QVERIFY(!Database::sqliteFileOpenHere(file));
        std::unique_ptr<Database> again = Database::open(ConnectionSpec::sqlite(file), &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(again->scalar(QStringLiteral("select group_concat(x, ',') from (select x from t order by x)")).toString(),
                 QStringLiteral("1,7,8,108"));
    }

    // A file that is not a database is still refused, before and while the program has
    // another database open.
    void aFileThatIsNotADatabaseIsRefused()
    {
        QTemporaryDir dir;
        const QString junk = dir.filePath(QStringLiteral("junk.db"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        const QString empty = dir.filePath(QStringLiteral("empty.db"));
        QFile e(empty);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        QString error;
        std::unique_ptr<Database> other = Database::createSqlite(dir.filePath(QStringLiteral("real.db")), &error);
        QVERIFY2(other, qPrintable(error));
        for (const QString &file : {junk, empty}) {
            QVERIFY(!Database::open(ConnectionSpec::sqlite(file), &error));
            QVERIFY2(error.contains(QStringLiteral("不是有效的数据库文件")), qPrintable(error));
            QVERIFY(!Database::sqliteFileOpenHere(file));
        }
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kOtherProcess))
        return argc > 1 ? runAsOtherProcess(argv[1], qgetenv(kOtherProcess).constData()) : 1;
    QCoreApplication app(argc, argv);
    TestSqliteSharing t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_sqlitesharing.moc"
