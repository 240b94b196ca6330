// Qt's own dialogs speak Chinese, and window titles are the windows' own captions.
#include "TestSupport.h"

#include "ui/common/AppLanguage.h"
#include "ui/common/MessageService.h"
#include "ui/common/StartupReason.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <utility>

using namespace toreval;

namespace {
// A button's text without its access-key marker: "确定(&O)" reads 确定.
QString shown(const QAbstractButton *button)
{
    // Qt marks access keys in button texts either as a parenthesised "(&X)" suffix or as a bare
    // '&' before a letter; both forms are stripped so the tests compare only the visible words.
    QString t = button->text();
    // This pass removes one character following '&' inside parentheses. The lone '&' pass below
    // then turns forms like "&Open" into "Open".
    t.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}
} // namespace

// All cases share one application that initTestCase sets up once, so its translation check guards
// every Chinese text comparison below.
class TestAppLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxButtonsAreChinese();
    void fileDialogIsChinese();
    void windowTitlesAreTheCaptions();
    void databaseDialogCanChooseTheFolderItself();
    void startupReasonsInABox();
};

// This must succeed before any other case runs. Without the Qt Chinese translation file, the
// standard buttons keep their English texts and every later comparison would fail, so the run
// stops here with a named reason.
void TestAppLanguage::initTestCase()
{
    SetUpDesktopApplication();
    QVERIFY2(InstallQtChineseTranslations(), "qtbase_zh_CN.qm not found");
}

void TestAppLanguage::messageBoxButtonsAreChinese()
{
    // The box asks for four standard buttons at once so that one box covers each translated label.
    QMessageBox box(QMessageBox::Question, QStringLiteral("请确认"), QStringLiteral("真的要删除吗？"),
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(shown(box.button(QMessageBox::Ok)), QStringLiteral("确定"));
    QCOMPARE(shown(box.button(QMessageBox::Cancel)), QStringLiteral("取消"));
    QCOMPARE(shown(box.button(QMessageBox::Yes)), QStringLiteral("是"));
    QCOMPARE(shown(box.button(QMessageBox::No)), QStringLiteral("否"));
    // A picture is saved only when TOREVAL_SHOTS names a folder; the checks above run either way.
    if (qEnvironmentVariableIsSet("TOREVAL_SHOTS")) {
        box.show();
        box.grab().save(qEnvironmentVariable("TOREVAL_SHOTS") + QStringLiteral("/messagebox.png"));
    }
}

void TestAppLanguage::fileDialogIsChinese()
{
    QTemporaryDir dir;
    QFileDialog dialog(nullptr, QStringLiteral("选择数据库"), dir.path(), QStringLiteral("数据库 (*.db)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.show();
    // findChild finds a button box only when Qt draws the dialog with its own widgets. QVERIFY
    // stops the case if the box is absent, instead of dereferencing null below.
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QCOMPARE(shown(buttons->button(QDialogButtonBox::Open)), QStringLiteral("打开"));
    QCOMPARE(shown(buttons->button(QDialogButtonBox::Cancel)), QStringLiteral("取消"));
    // The labels are looked up by Qt's object names. On failure the assertion message shows the
    // label's actual text.
    auto *fileNameLabel = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    QVERIFY(fileNameLabel);
    QVERIFY2(fileNameLabel->text().contains(QStringLiteral("文件名")), qPrintable(fileNameLabel->text()));
    auto *typeLabel = dialog.findChild<QLabel *>(QStringLiteral("fileTypeLabel"));
    QVERIFY(typeLabel);
    QVERIFY2(typeLabel->text().contains(QStringLiteral("文件类型")), qPrintable(typeLabel->text()));
    // The type column names a folder in Chinese (Qt's own translations lack the word).
    QDir(dir.path()).mkdir(QStringLiteral("备份"));
    // A separate model is listed because column 2 is the type column. The model fills in
    // asynchronously, so QTRY_COMPARE polls until the one new folder appears.
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(dir.path());
    QTRY_COMPARE(model.rowCount(root), 1);
    QCOMPARE(model.index(0, 2, root).data().toString(), QStringLiteral("文件夹"));
    if (qEnvironmentVariableIsSet("TOREVAL_SHOTS"))
        dialog.grab().save(qEnvironmentVariable("TOREVAL_SHOTS") + QStringLiteral("/filedialog.png"));
    dialog.reject();
}

void TestAppLanguage::windowTitlesAreTheCaptions()
{
    // A display name of the application would be appended to every title by the platform.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // The title read back from the platform window must equal the caption exactly, with nothing
    // appended.
    QWidget window;
    window.setWindowTitle(QStringLiteral("提示"));
    window.show();
    QVERIFY(window.windowHandle());
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("提示"));
}

void TestAppLanguage::databaseDialogCanChooseTheFolderItself()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("a real dialog needs a display (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    QTemporaryDir dir;
    QString seen;
    // fileOrFolder blocks in a modal loop, so the dialog is inspected from a timer that fires 300
    // ms later. The timer records the button text, or a marker when the button is missing, saves a
    // picture if asked, and then either clicks the button or rejects, so the modal call always
    // returns.
    QTimer::singleShot(300, this, [&seen] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *here = dialog->findChild<QPushButton *>(QStringLiteral("btnThisFolder"));
        seen = here ? here->text() : QStringLiteral("(no button)");
        if (qEnvironmentVariableIsSet("TOREVAL_SHOTS"))
            dialog->grab().save(qEnvironmentVariable("TOREVAL_SHOTS") + QStringLiteral("/folderdialog.png"));
        if (here)
            here->click();
        else
            dialog->reject();
    });
    // Pressing btnThisFolder returns the starting folder itself, so picked equals dir.path(). If
    // the timer found no modal dialog, seen stays empty and the first comparison fails.
    const QString picked = FileDialogService().fileOrFolder(nullptr, QStringLiteral("连接网络数据库"), dir.path(),
                                                            QStringLiteral("Toreval数据库 (*.db)"));
    QCOMPARE(seen, QStringLiteral("选择此目录"));
    QCOMPARE(picked, dir.path());
}

void TestAppLanguage::startupReasonsInABox()
{
    // Nothing is asserted in this case, so it only makes sense when pictures are requested.
    if (!qEnvironmentVariableIsSet("TOREVAL_SHOTS"))
        QSKIP("pictures only (TOREVAL_SHOTS names their folder)");
    // version is set once to 9 and kept for every fault. Only fault changes per pass, and detail
    // is set to the same text each time.
    DatabaseCheck::Diagnosis d;
    d.fault = DatabaseCheck::NewerVersion;
    d.version = 9;
    const QString shots = qEnvironmentVariable("TOREVAL_SHOTS");
    for (const auto &[name, fault] : {std::pair{"newer", DatabaseCheck::NewerVersion},
                                      std::pair{"folder", DatabaseCheck::FolderMissing},
                                      std::pair{"damaged", DatabaseCheck::Damaged}}) {
        d.fault = fault;
        d.detail = QStringLiteral("database disk image is malformed");
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"),
                        StartupReasonText(QStringLiteral("/srv/toreval/data/QvGdzc.db"), d), QMessageBox::Ok);
        box.show();
        // The pair's name picks the file, for example reason-newer.png.
        box.grab().save(shots + QStringLiteral("/reason-%1.png").arg(QLatin1String(name)));
    }
}

QTEST_MAIN(TestAppLanguage)
#include "tst_applanguage.moc"
