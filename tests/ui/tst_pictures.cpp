// Pictures of an asset kept in the database: the tile geometry, adding (name and extension),
// two assets with pictures of the same name, rename, delete, the unreadable-picture question,
// the GIF tile, pictures of older registers read from their files once (only files of the
// program's pictures folder, never a path or a link out of it), replacing through the viewer,
// and the viewer's zoom levels, keys, full screen, load, export, save and cancel.
#include "RecordsTestFixture.h"

#include "core/AppPaths.h"
#include "db/PictureStore.h"
#include "ui/reference/TextPromptService.h"
#include "ui/register/PictureList.h"
#include "ui/register/TfrmImageDisp.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QSignalSpy>
#include <QTimer>

using namespace toreval;
using namespace toreval::test;

namespace {

// Checks the main window's picture tab, its tile drawing, PictureStore and the picture viewer
// against a fresh RecordsEnv with two assets per test. init installs scripted file dialog and text
// prompt services, whose answers are queued before the action that asks. init also empties the
// class-wide tile cache. list() builds the main window on first use with asset m_a current and tab
// 2 shown, and waitForTiles polls until no tile is still being drawn. Commands are reached as
// actions 901 to 904, which these tests use for add, replace, delete and rename. encoded fills an
// RGB32 image with one colour and saves it in memory in the given format, giving the bytes stored
// in rows and files.
QByteArray encoded(const QSize &size, const QColor &color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void tileGeometry_data();
    void tileGeometry();
    void tileDrawsThePictureInItsFrame();
    void addKeepsNameAndExtension();
    void twoAssetsWithTheSameNameKeepBoth();
    void renameToAnotherLetterCaseDoesNothing();
    void deleteRemovesRowAndData();
    void unreadablePictureAsksBeforeDeleting();
    void gifShowsTheFixedTile();
    void olderRowsAreReadFromTheirFilesOnce();
    void onlyFilesOfThePicturesFolderAreAdopted_data();
    void onlyFilesOfThePicturesFolderAreAdopted();
    void tilesAreDrawnWhileTheGlobalPoolIsBusy();
    void replaceThroughTheViewer();
    void viewerZoomLevels();
    void viewerKeysAndFullScreen();
    void viewerLoadExportSaveAndCancel();
    void rightClickShowsTheCommands();
    void screenshots();

private:
    PictureList *list();
    void waitForTiles();
    QString writeFile(const QString &name, const QByteArray &bytes);
    int addRow(int mainId, const QString &name, const QString &ext, const QByteArray &data);

    // Created in init and deleted in cleanup, so each test starts from its own database and home
    // folder.
    RecordsEnv *m_env = nullptr;
    // Built on first use by list() and only reset, not deleted, in cleanup, so the next test
    // builds a new window.
    TFrmMain *m_main = nullptr;
    // Both services are installed globally in init and replaced by null in cleanup; each answer is
    // consumed by one dialog or prompt.
    std::shared_ptr<ScriptedFileDialogService> m_files;
    std::shared_ptr<ScriptedTextPromptService> m_prompts;
    // Ids of the two assets added in init; list() makes m_a the current asset.
    int m_a = 0, m_b = 0;
};

void TestPictures::init()
{
    TOREVAL_REQUIRE_ENGINE();
    m_env = new RecordsEnv;
    QVERIFY2(m_env->ok(), qPrintable(m_env->error()));
    m_files = std::make_shared<ScriptedFileDialogService>();
    FileDialogService::install(m_files);
    m_prompts = std::make_shared<ScriptedTextPromptService>();
    TextPromptService::install(m_prompts);
    // The tile cache belongs to the class rather than one list, so it is emptied before each test.
    PictureList::clearTileCache();
    m_a = m_env->addAsset("ZC-1", "一号");
    m_b = m_env->addAsset("ZC-2", "二号");
}

void TestPictures::cleanup()
{
    // The services are uninstalled before the environment is deleted.
    FileDialogService::install(nullptr);
    TextPromptService::install(nullptr);
    delete m_env;
    m_env = nullptr;
    m_main = nullptr;
}

PictureList *TestPictures::list()
{
    // The window is created once per test: m_a is located and tab 2, the picture tab, is shown
    // before the list is handed out.
    if (!m_main) {
        m_main = m_env->makeMain();
        m_main->assetGrid()->locate("F_ID", m_a);
        m_main->showTab(2);
    }
    return qobject_cast<PictureList *>(m_main->pictureList());
}

void TestPictures::waitForTiles()
{
    // Polls for up to ten seconds until no tile is pending, then processes events, so icons
    // delivered by finished tiles are in place.
    QTRY_COMPARE_WITH_TIMEOUT(list()->pendingTiles(), 0, 10000);
    QCoreApplication::processEvents();
}

QString TestPictures::writeFile(const QString &name, const QByteArray &bytes)
{
    // Files go under the environment's home folder, parent folders are created as needed, and a
    // failed write only warns. The path is returned either way.
    const QString path = m_env->home.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

int TestPictures::addRow(int mainId, const QString &name, const QString &ext, const QByteArray &data)
{
    // Writes a row directly through PictureStore, bypassing the user interface, and returns its
    // id.
    return PictureStore(m_env->db()).add(mainId, name, ext, data);
}

void TestPictures::tileGeometry_data()
{
    // Each row gives a picture size and the frame and picture rectangles expected inside the 80 by
    // 80 tile. The frame starts 7 pixels in, plus the offset o on the short side, and the picture
    // starts one pixel inside the frame.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("target");
    // Wide: h = 100 * 64 / 200 = 32, o = (64 - 32) / 2 = 16; frame at (7, 23), 64 wide, 33 high;
    // the picture from (8, 24) to (71, 56).
    QTest::newRow("wide") << QSize(200, 100) << QRect(7, 23, 64, 33) << QRect(QPoint(8, 24), QPoint(70, 55));
    // Tall: w = 100 * 64 / 300 = 21, o = (64 - 21) / 2 = 21; frame at (28, 7), 22 wide, 64 high;
    // the picture from (29, 8) to (50, 71).
    QTest::newRow("tall") << QSize(100, 300) << QRect(28, 7, 22, 64) << QRect(QPoint(29, 8), QPoint(49, 70));
    // Square goes the tall way: w = 64, o = 0.
    QTest::newRow("square") << QSize(50, 50) << QRect(7, 7, 65, 64) << QRect(QPoint(8, 8), QPoint(71, 70));
    // 4000 x 3000: h = 3000 * 64 / 4000 = 48, o = 8.
    QTest::newRow("photo") << QSize(4000, 3000) << QRect(7, 15, 64, 49) << QRect(QPoint(8, 16), QPoint(70, 63));
}

void TestPictures::tileGeometry()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, frame);
    QFETCH(QRect, target);
    // tileGeometry is static and needs no widget or data.
    const PictureList::TileGeometry g = PictureList::tileGeometry(picture);
    QCOMPARE(g.frame, frame);
    QCOMPARE(g.picture, target);
}

void TestPictures::tileDrawsThePictureInItsFrame()
{
    const QColor face(212, 208, 200);
    QImage red(200, 100, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 200 by 100 picture lands in the wide layout above, inside an 80 by 80 tile filled with the
    // face colour.
    const QImage tile = PictureList::drawTile(red, face);
    QCOMPARE(tile.size(), QSize(80, 80));
    QCOMPARE(tile.pixelColor(40, 40), QColor(Qt::red)); // inside (8..70, 24..55)
    QCOMPARE(tile.pixelColor(8, 24), QColor(Qt::red));
    QCOMPARE(tile.pixelColor(70, 55), QColor(Qt::red));
    QCOMPARE(tile.pixelColor(40, 15), face);             // above the picture
    QCOMPARE(tile.pixelColor(40, 60), face);             // below the sunken frame
    // The sunken frame is drawn in grey on top and white at the bottom, while the raised outer
    // frame is white at the top edge and grey at the right.
    QCOMPARE(tile.pixelColor(40, 23), QColor(128, 128, 128)); // sunken frame: dark top line
    QCOMPARE(tile.pixelColor(40, 56), QColor(255, 255, 255)); // light bottom line
    QCOMPARE(tile.pixelColor(40, 0), QColor(255, 255, 255));  // raised outer frame
    QCOMPARE(tile.pixelColor(79, 40), QColor(128, 128, 128));
    // The decoded tile of real data looks the same.
    const QImage made = PictureList::makeTile(encoded(QSize(2000, 1000), Qt::red, "PNG"), ".png", face);
    QCOMPARE(made.pixelColor(40, 40), QColor(Qt::red));
    QCOMPARE(made.pixelColor(40, 15), face);
    QVERIFY(PictureList::makeTile("not a picture", ".jpg", face).isNull());

    // Pictures stored in fewer bits per pixel, small and large, show their colour too.
    const QColor green(0, 128, 0);
    // Mono and indexed pictures use colour table entry 0, green, while grayscale uses level 92.
    const auto stored = [&](QImage::Format format, const QSize &size, const char *type) {
        QImage image(size, format);
        if (format == QImage::Format_Mono || format == QImage::Format_Indexed8) {
            image.setColorTable({green.rgb(), qRgb(255, 255, 255)});
            image.fill(0);
        } else {
            image.fill(format == QImage::Format_Grayscale8 ? QColor(92, 92, 92) : green);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, type);
        return bytes;
    };
    const struct
    {
        QImage::Format format;
        QSize size;
        const char *type;
        QColor expected;
    } kinds[] = {
        {QImage::Format_Mono, {200, 300}, "PNG", green},       {QImage::Format_Mono, {60, 40}, "PNG", green},
        {QImage::Format_Indexed8, {300, 200}, "PNG", green},   {QImage::Format_Indexed8, {300, 200}, "BMP", green},
        {QImage::Format_Grayscale8, {300, 200}, "PNG", QColor(92, 92, 92)},
        {QImage::Format_RGB32, {1600, 1200}, "JPG", green},
    };
    // Every kind is passed with the extension .png, whatever its real format, so decoding is
    // expected to go by content. Each channel may differ by 6, which allows for JPEG's lossy
    // colours.
    for (const auto &k : kinds) {
        const QImage tile = PictureList::makeTile(stored(k.format, k.size, k.type), ".png", face);
        const QColor got = tile.pixelColor(40, 40);
        const bool close = std::abs(got.red() - k.expected.red()) <= 6 && std::abs(got.green() - k.expected.green()) <= 6
                           && std::abs(got.blue() - k.expected.blue()) <= 6;
        QVERIFY2(close, qPrintable(QStringLiteral("%1 %2x%3 %4: %5").arg(k.type).arg(k.size.width()).arg(k.size.height())
                                       .arg(int(k.format)).arg(got.name())));
    }
}

void TestPictures::addKeepsNameAndExtension()
{
    const QByteArray bytes = encoded(QSize(64, 48), Qt::blue, "JPG");
    // The file dialog answers with a path and the prompt with a name, both queued before action
    // 901 runs.
    m_files->answers << writeFile("src/IMG_01.JPG", bytes);
    m_prompts->answers << QStringLiteral("IMG_01");
    list();
    m_env->msg->clear();
    m_main->action(901)->trigger();
    QCOMPARE(m_prompts->calls.size(), 1);
    // The prompt offers the file's base name without its extension.
    QCOMPARE(m_prompts->calls[0].initial, QStringLiteral("IMG_01"));
    QCOMPARE(m_prompts->calls[0].label, QStringLiteral("请输入图片的名称："));
    QSqlQuery q = m_env->db().exec("select F_mainID, F_FileName, F_FileExt, F_SETimage from T_ImageREC");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), m_a);
    QCOMPARE(q.value(1).toString(), QStringLiteral("IMG_01"));
    // The extension is kept with its dot and letter case, and the bytes are stored unchanged.
    QCOMPARE(q.value(2).toString(), QStringLiteral(".JPG"));
    QCOMPARE(q.value(3).toByteArray(), bytes);
    QVERIFY(!q.next());
    // Nothing is written beside the program.
    QVERIFY(!QFileInfo::exists(AppPaths::programFolder() + "images"));
    waitForTiles();
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("IMG_01"));
    QCOMPARE(list()->currentRow(), 0);
    const QImage tile = list()->item(0)->icon().pixmap(80, 80).toImage();
    // A 64 by 48 picture fills the full 64 width, with height 48 and offset 8, so pixel (40, 40)
    // lies inside it.
    QVERIFY(qAbs(tile.pixelColor(40, 40).blue() - 255) < 8); // 64 x 48: the picture fills the middle
    // A cancelled name adds nothing.
    m_files->answers << writeFile("src/other.bmp", encoded(QSize(4, 4), Qt::green, "BMP"));
    // An empty answer from the prompt cancels: no row is added and no message appears.
    m_prompts->answers << QString();
    m_main->action(901)->trigger();
    QCOMPARE(m_env->count("select count(*) from T_ImageREC"), 1);
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestPictures::twoAssetsWithTheSameNameKeepBoth()
{
    const QByteArray first = encoded(QSize(30, 20), Qt::red, "PNG");
    const QByteArray second = encoded(QSize(20, 30), Qt::green, "PNG");
    m_files->answers << writeFile("a/front.png", first) << writeFile("b/front.png", second);
    // Both pictures get the same name on different assets, and each row keeps its own bytes under
    // its F_mainID.
    m_prompts->answers << "正面" << "正面";
    list();
    m_main->action(901)->trigger();
    m_main->assetGrid()->locate("F_ID", m_b);
    m_main->action(901)->trigger();
    QCOMPARE(m_env->db().scalar("select F_SETimage from T_ImageREC where F_mainID = ?", {m_a}).toByteArray(), first);
    QCOMPARE(m_env->db().scalar("select F_SETimage from T_ImageREC where F_mainID = ?", {m_b}).toByteArray(), second);
    waitForTiles();
    // The list follows the current asset: green for m_b, red again once m_a is located.
    QCOMPARE(list()->count(), 1);
    QVERIFY(list()->item(0)->icon().pixmap(80, 80).toImage().pixelColor(40, 40).green() > 200);
    m_main->assetGrid()->locate("F_ID", m_a);
    waitForTiles();
    QCOMPARE(list()->count(), 1);
    QVERIFY(list()->item(0)->icon().pixmap(80, 80).toImage().pixelColor(40, 40).red() > 200);
}

void TestPictures::renameToAnotherLetterCaseDoesNothing()
{
    const int id = addRow(m_a, "Front", ".png", encoded(QSize(8, 8), Qt::red, "PNG"));
    list();
    waitForTiles();
    list()->setCurrentRow(0);
    // The first answer differs only in letter case, so nothing changes and no message appears. The
    // second is trimmed before storing, and the extension is kept.
    m_prompts->answers << "FRONT" << " 背面 ";
    m_main->action(904)->trigger();
    QCOMPARE(m_prompts->calls[0].initial, QStringLiteral("Front"));
    QCOMPARE(m_env->db().scalar("select F_FileName from T_ImageREC where F_ID = ?", {id}).toString(),
             QStringLiteral("Front"));
    QCOMPARE(list()->item(0)->text(), QStringLiteral("Front"));
    m_main->action(904)->trigger();
    QCOMPARE(m_env->db().scalar("select F_FileName from T_ImageREC where F_ID = ?", {id}).toString(),
             QStringLiteral("背面"));
    QCOMPARE(list()->item(0)->text(), QStringLiteral("背面"));
    QCOMPARE(m_env->db().scalar("select F_FileExt from T_ImageREC where F_ID = ?", {id}).toString(),
             QStringLiteral(".png"));
    QVERIFY(m_env->msg->messages.isEmpty());
}

void TestPictures::deleteRemovesRowAndData()
{
    addRow(m_a, "一", ".png", encoded(QSize(8, 8), Qt::red, "PNG"));
    const int second = addRow(m_a, "二", ".png", encoded(QSize(8, 8), Qt::blue, "PNG"));
    list();
    waitForTiles();
    list()->setCurrentRow(1);
    // No then Yes: the question repeats word for word, and only the Yes removes the selected row
    // and its data.
    m_env->msg->answers << AnswerNo << AnswerYes;
    m_main->action(903)->trigger();
    QCOMPARE(m_env->count("select count(*) from T_ImageREC"), 2);
    m_main->action(903)->trigger();
    QCOMPARE(m_env->msg->texts(), QStringList({"真的要删除当前图片 “二”吗？", "真的要删除当前图片 “二”吗？"}));
    QCOMPARE(m_env->count("select count(*) from T_ImageREC where F_ID = ?", {second}), 0);
    QCOMPARE(m_env->count("select count(*) from T_ImageREC"), 1);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("一"));
    // Nothing selected: the tab says so.
    list()->setCurrentItem(nullptr);
    m_env->msg->clear();
    m_main->action(903)->trigger();
    QCOMPARE(m_env->messages(), QStringList{"0|没有图片选择，请选择需要删除的配件图片！"});
}

void TestPictures::unreadablePictureAsksBeforeDeleting()
{
    addRow(m_a, "好", ".png", encoded(QSize(8, 8), Qt::red, "PNG"));
    addRow(m_a, "坏", ".jpg", QByteArray("this is no picture"));
    // The answer is queued before list() because the question comes while the tiles are drawn. It
    // names the file with its extension, and No keeps the row.
    m_env->msg->answers << AnswerNo;
    list();
    waitForTiles();
    QCOMPARE(m_env->msg->texts(),
             QStringList{"读取文件：坏.jpg时发生错误！\n该文件不是标准格式的文件，或者该文件已经被损坏！\n是否删除当前图片文件?"});
    QCOMPARE(m_env->count("select count(*) from T_ImageREC"), 2);
    // Shown again: asked again; Yes removes the row.
    m_env->msg->clear();
    m_env->msg->answers << AnswerYes;
    // Reopening the tab asks once more, and Yes deletes the unreadable row, leaving only the good
    // picture.
    m_main->ReopenRecordQuery(2);
    waitForTiles();
    QCOMPARE(m_env->msg->messages.size(), 1);
    QCOMPARE(m_env->count("select count(*) from T_ImageREC"), 1);
    QCOMPARE(list()->count(), 1);
    QCOMPARE(list()->item(0)->text(), QStringLiteral("好"));
}

void TestPictures::gifShowsTheFixedTile()
{
    // The extension .GIF in capitals gets the fixed tile, although the stored data is PNG.
    addRow(m_a, "动画", ".GIF", encoded(QSize(8, 8), Qt::red, "PNG"));
    list();
    waitForTiles();
    const QImage expected = PictureList::gifTile(list()->palette().color(QPalette::Button));
    // The icon is converted to RGB32 so that only pixel values are compared.
    QCOMPARE(list()->item(0)->icon().pixmap(80, 80).toImage().convertToFormat(QImage::Format_RGB32), expected);
}

void TestPictures::olderRowsAreReadFromTheirFilesOnce()
{
    const QByteArray here = encoded(QSize(12, 6), Qt::red, "PNG");
    const QByteArray moved = encoded(QSize(6, 12), Qt::blue, "PNG");
    const QString herePath = writeFile("images/甲.png", here); // the pictures folder beside the program
    writeFile("images/乙.png", moved);
    Database &db = m_env->db();
    // These rows carry a path and no data. The first path points into the pictures folder, the
    // second is a Windows path elsewhere, and the third names a missing file.
    db.exec("insert into T_ImageREC(F_mainID, F_FileName, F_imagePath, F_FileExt) values(?, '甲', ?, '.png')",
            {m_a, herePath});
    db.exec("insert into T_ImageREC(F_mainID, F_FileName, F_imagePath, F_FileExt) values(?, '乙', ?, '.png')",
            {m_a, QStringLiteral("C:\\Program Files\\Toreval\\images\\乙.png")});
    db.exec("insert into T_ImageREC(F_mainID, F_FileName, F_imagePath, F_FileExt) values(?, '丙', ?, '.png')",
            {m_a, m_env->home.filePath("gone.png")});
    list();
    waitForTiles();
    QCOMPARE(db.scalar("select F_SETimage from T_ImageREC where F_FileName = '甲'").toByteArray(), here);
    // The second row takes the bytes of the file of the same name in the pictures folder, although
    // its stored path lies elsewhere.
    QCOMPARE(db.scalar("select F_SETimage from T_ImageREC where F_FileName = '乙'").toByteArray(), moved);
    // A row whose file is gone gets no entry; the others act on their own rows.
    QCOMPARE(list()->count(), 2);
    QCOMPARE(list()->item(1)->text(), QStringLiteral("乙"));
    // Once stored, the file is no longer needed.
    QFile::remove(herePath);
    // After the file is removed and the cache emptied, the tile still shows red, because the bytes
    // now come from the database.
    PictureList::clearTileCache();
    m_main->ReopenRecordQuery(2);
    waitForTiles();
    QCOMPARE(list()->count(), 2);
    QVERIFY(list()->item(0)->icon().pixmap(80, 80).toImage().pixelColor(40, 40).red() > 200);
}

void TestPictures::onlyFilesOfThePicturesFolderAreAdopted_data()
{
    QTest::addColumn<QString>("stored"); // F_imagePath; {home} stands for the program folder
    QTest::addColumn<QString>("adopted"); // the file whose bytes are taken; empty: none
    // A path from another system is matched by its trailing images folder and file name, and a
    // relative name is resolved under the pictures folder.
    QTest::newRow("the folder's file by a path of this system") << "{home}/images/a.png" << "images/a.png";
    QTest::newRow("the folder's file by a path of another system") << "D:\\Toreval\\images\\a.png" << "images/a.png";
    QTest::newRow("a relative name inside the folder") << "sub/b.png" << "images/sub/b.png";
    // inside.png is a link to a.png, so adopting it takes the bytes of a.png.
    QTest::newRow("a link that stays inside") << "inside.png" << "images/a.png";
    // Every case from here on takes nothing, and the row's data stays empty.
    QTest::newRow("a file outside the folder") << "{home}/secret.png" << "";
    QTest::newRow("a system file") << "/etc/passwd" << "";
    QTest::newRow("a name leaving the folder") << "../secret.png" << "";
    QTest::newRow("a name leaving it further in") << "sub\\..\\..\\secret.png" << "";
    QTest::newRow("a link leading out") << "outside.png" << "";
    QTest::newRow("a folder") << "sub" << "";
}

void TestPictures::onlyFilesOfThePicturesFolderAreAdopted()
{
    QFETCH(QString, stored);
    QFETCH(QString, adopted);
    const QString home = m_env->home.path();
    writeFile("images/a.png", "picture a");
    writeFile("images/sub/b.png", "picture b");
    writeFile("secret.png", "secret");
    // QFile::link creates symbolic links: one points to a file in the folder and one to the file
    // beside it.
    QFile::link(home + "/images/a.png", home + "/images/inside.png");
    QFile::link(home + "/secret.png", home + "/images/outside.png");
    Database &db = m_env->db();
    db.exec("insert into T_ImageREC(F_mainID, F_FileName, F_imagePath, F_FileExt) values(?, '旧', ?, '.png')",
            {m_a, QString(stored).replace("{home}", home)});
    PictureStore store(db);
    const QList<PictureRow> rows = store.list(m_a);
    QCOMPARE(rows.size(), 1);
    QByteArray expected;
    if (!adopted.isEmpty()) {
        QFile file(home + "/" + adopted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        expected = file.readAll();
    }
    // adoptFile returns the bytes it took, and data() shows that they were stored in the row.
    QCOMPARE(store.adoptFile(rows.first(), home + "/images"), expected);
    QCOMPARE(store.data(rows.first().id), expected);
}

// Painting hands its work to the application's global pool and waits for it; the tiles are
// drawn on threads of their own, so they arrive while every thread of that pool is taken.
void TestPictures::tilesAreDrawnWhileTheGlobalPoolIsBusy()
{
    // Two rows, so that two tiles are drawn.
    addRow(m_a, "甲", ".png", encoded(QSize(40, 20), Qt::red, "PNG"));
    addRow(m_a, "乙", ".png", encoded(QSize(20, 40), Qt::blue, "PNG"));
    QThreadPool *global = QThreadPool::globalInstance();
    QSemaphore release;
    const int threads = global->maxThreadCount();
    // Each task blocks on the semaphore, which keeps every thread of the global pool busy.
    for (int i = 0; i < threads; ++i)
        global->start([&release] { release.acquire(); });
    // The guard frees the blocked threads and waits for them even when a check returns early.
    const auto freePool = qScopeGuard([&] {
        release.release(threads);
        global->waitForDone();
    });
    // The wait makes sure all threads are taken before the list starts drawing.
    QTRY_COMPARE(global->activeThreadCount(), threads);
    list();
    QTRY_COMPARE_WITH_TIMEOUT(list()->pendingTiles(), 0, 10000);
    QCOMPARE(list()->count(), 2);
    QVERIFY(list()->item(0)->icon().pixmap(80, 80).toImage().pixelColor(40, 40).red() > 200);
}

void TestPictures::replaceThroughTheViewer()
{
    const int id = addRow(m_a, "铭牌", ".png", encoded(QSize(8, 8), Qt::red, "PNG"));
    const QByteArray bmp = encoded(QSize(10, 10), Qt::green, "BMP");
    const QString file = writeFile("new/nameplate.bmp", bmp);
    list();
    waitForTiles();
    list()->setCurrentRow(0);
    QString seen;
    // Schedules the viewer's actions before the replace command opens it modally. The callback
    // records the name and size panels, loads the new file, then saves or cancels. It captures
    // locals by reference, and these outlive the callback because it runs inside the trigger call.
    auto act = [&](bool keep) {
        QTimer::singleShot(0, this, [&, keep] {
            auto *v = qobject_cast<TfrmImageDisp *>(QApplication::activeModalWidget());
            QVERIFY(v);
            seen = v->findChild<QLabel *>("StatusPanel1")->text() + "|" + v->findChild<QLabel *>("StatusPanel2")->text();
            v->loadFile(file);
            if (keep)
                v->savePicture();
            else
                v->reject();
        });
    };
    act(false);
    m_main->action(902)->trigger();
    // The panels show name plus extension, and width x height.
    QCOMPARE(seen, QStringLiteral("铭牌.png|8x8"));
    // Cancelling leaves the row untouched, extension included.
    QCOMPARE(m_env->db().scalar("select F_FileExt from T_ImageREC where F_ID = ?", {id}).toString(),
             QStringLiteral(".png"));
    act(true);
    m_main->action(902)->trigger();
    QSqlQuery q = m_env->db().exec("select F_FileName, F_FileExt, F_SETimage from T_ImageREC where F_ID = ?", {id});
    QVERIFY(q.next());
    // Saving replaces the data and extension but keeps the name. The current row stays 0, and its
    // tile turns green.
    QCOMPARE(q.value(0).toString(), QStringLiteral("铭牌")); // the name stays
    QCOMPARE(q.value(1).toString(), QStringLiteral(".bmp"));
    QCOMPARE(q.value(2).toByteArray(), bmp);
    waitForTiles();
    QCOMPARE(list()->currentRow(), 0);
    QVERIFY(list()->item(0)->icon().pixmap(80, 80).toImage().pixelColor(40, 40).green() > 200);
    // "清空" then "保存" leaves the picture as it was.
    QTimer::singleShot(0, this, [] {
        auto *v = qobject_cast<TfrmImageDisp *>(QApplication::activeModalWidget());
        QVERIFY(v);
        v->clearPicture();
        v->savePicture();
    });
    m_main->action(902)->trigger();
    QCOMPARE(m_env->db().scalar("select F_SETimage from T_ImageREC where F_ID = ?", {id}).toByteArray(), bmp);
}

void TestPictures::viewerZoomLevels()
{
    TfrmImageDisp v;
    v.setPicture(encoded(QSize(40, 30), Qt::red, "PNG"), "x.png");
    v.show();
    // Level 9 is the natural size, factor 1.
    QCOMPARE(v.level(), 9);
    QCOMPARE(v.panelSize(), QSize(40, 30));
    QAction *in = v.command("ActMax");
    QAction *out = v.command("ActMin");
    // Six steps reach level 15, factor 10, where zooming in is disabled and a further step stays
    // at 15.
    for (int i = 0; i < 6; ++i)
        in->trigger();
    QCOMPARE(v.level(), 15);
    QVERIFY(!in->isEnabled());
    QCOMPARE(v.panelSize(), QSize(400, 300)); // factor 10
    QCOMPARE(v.findChild<QLabel *>("StatusPanel3")->text(), QStringLiteral("1000%"));
    in->trigger();
    QCOMPARE(v.level(), 15);
    out->trigger();
    QVERIFY(in->isEnabled());
    QCOMPARE(v.level(), 14);
    QCOMPARE(v.panelSize(), QSize(280, 210)); // factor 7
    // Twenty steps are more than the 14 from level 15 down to 1, so zooming stops at factor 0.05
    // with zoom out disabled.
    for (int i = 0; i < 20; ++i)
        out->trigger();
    QCOMPARE(v.level(), 1);
    QVERIFY(!out->isEnabled());
    QCOMPARE(v.panelSize(), QSize(2, 2)); // 40 x 0.05 = 2, 30 x 0.05 = 1.5 rounded to 2
    QCOMPARE(v.findChild<QLabel *>("StatusPanel3")->text(), QStringLiteral("5%"));
    // "原始尺寸" shows the natural size and leaves the enabled states alone.
    v.command("ActOld")->trigger();
    QCOMPARE(v.level(), 9);
    QCOMPARE(v.panelSize(), QSize(40, 30));
    QVERIFY(!out->isEnabled());
    in->trigger();
    QCOMPARE(v.panelSize(), QSize(60, 45)); // factor 1.5
    QVERIFY(out->isEnabled());
}

void TestPictures::viewerKeysAndFullScreen()
{
    TfrmImageDisp v;
    // A 3000 by 2000 picture is large enough to scroll.
    v.setPicture(encoded(QSize(3000, 2000), Qt::red, "PNG"), "big.png");
    v.show();
    v.command("ActMax")->trigger();
    // Space, slash and backspace each return to level 9 after a zoom step.
    QTest::keyClick(&v, Qt::Key_Space);
    QCOMPARE(v.level(), 9);
    v.command("ActMin")->trigger();
    QTest::keyClick(&v, Qt::Key_Slash);
    QCOMPARE(v.level(), 9);
    v.command("ActMin")->trigger();
    QTest::keyClick(&v, Qt::Key_Backspace);
    QCOMPARE(v.level(), 9);
    auto *box = v.findChild<QScrollArea *>("ScrollBox1");
    // Page down scrolls the box down, and the up arrow scrolls it back a little.
    QTest::keyClick(&v, Qt::Key_PageDown);
    QVERIFY(box->verticalScrollBar()->value() > 0);
    const int afterPage = box->verticalScrollBar()->value();
    QTest::keyClick(&v, Qt::Key_Up);
    QVERIFY(box->verticalScrollBar()->value() < afterPage);
    // Esc outside full screen does nothing; in full screen it brings the bars back.
    QTest::keyClick(&v, Qt::Key_Escape);
    QVERIFY(v.isVisible());
    // Full view hides the toolbar, and Esc leaves it with the window still shown and the level
    // unchanged.
    v.command("ActFull")->trigger();
    QVERIFY(v.isFullView());
    QVERIFY(!v.findChild<QToolBar *>("ToolBar1")->isVisible());
    QTest::keyClick(&v, Qt::Key_Escape);
    QVERIFY(!v.isFullView());
    QVERIFY(v.isVisible());
    QVERIFY(v.findChild<QToolBar *>("ToolBar1")->isVisible());
    QCOMPARE(v.level(), 9);
}

void TestPictures::viewerLoadExportSaveAndCancel()
{
    const QByteArray given = encoded(QSize(20, 10), Qt::red, "PNG");
    const QByteArray other = encoded(QSize(5, 5), Qt::blue, "JPG");
    const QString otherFile = writeFile("pics/other.jpg", other);
    {
        TfrmImageDisp v;
        v.setPicture(given, "given.png");
        // ActAdd takes the path from the file dialog, and the size panel follows the loaded 5 by 5
        // picture.
        m_files->answers << otherFile;
        v.command("ActAdd")->trigger();
        QCOMPARE(v.currentPath(), otherFile);
        QCOMPARE(v.findChild<QLabel *>("StatusPanel2")->text(), QStringLiteral("5x5"));
        // Export in the three formats, by the kind of file chosen.
        const QString out = m_env->home.filePath("out");
        QDir().mkpath(out);
        // Three answers for three exports. The file asked as a.jpeg is read back as a.jpg, and the
        // GIF export writes the loaded JPEG bytes as they are.
        m_files->answers << out + "/a.jpeg" << out + "/b.gif" << out + "/c.bmp";
        for (int i = 0; i < 3; ++i)
            v.command("ActExport")->trigger();
        QCOMPARE(QImageReader(out + "/a.jpg").format(), QByteArray("jpeg"));
        QCOMPARE(QImageReader(out + "/c.bmp").format(), QByteArray("bmp"));
        QFile gif(out + "/b.gif");
        QVERIFY(gif.open(QIODevice::ReadOnly));
        QCOMPARE(gif.readAll(), other); // the picture in its own format
        QCOMPARE(QImage(out + "/c.bmp").pixelColor(2, 2).blue() > 200, true);
        // savePicture reports a change carrying the loaded bytes and their extension, .jpg.
        v.savePicture();
        const TfrmImageDisp::Result r = v.result();
        QVERIFY(r.changed);
        QCOMPARE(r.data, other);
        QCOMPARE(r.extension, QStringLiteral(".jpg"));
    }
    {
        // A file that cannot be read is reported and nothing else changes.
        TfrmImageDisp v;
        v.setPicture(given, "given.png");
        m_env->msg->clear();
        // An unreadable file gives one error message starting with the read-file text.
        v.loadFile(writeFile("pics/broken.jpg", "garbage"));
        QCOMPARE(m_env->msg->messages.size(), 1);
        QCOMPARE(m_env->msg->messages[0].kind, int(MsgError));
        QVERIFY(m_env->msg->messages[0].text.startsWith(QStringLiteral("读取文件：")));
    }
}

void TestPictures::rightClickShowsTheCommands()
{
    addRow(m_a, "一", ".png", encoded(QSize(8, 8), Qt::red, "PNG"));
    list();
    waitForTiles();
    m_main->show();
    {
        // The event goes to the viewport at (40, 40), which lies on the first tile.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), list()->viewport()->mapToGlobal(QPoint(40, 40)));
        QApplication::sendEvent(list()->viewport(), &event);
    }
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList shown;
    // Only visible entries that are not separators count; the rename and add labels must be among
    // them.
    for (QAction *a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            shown << a->text();
    QVERIFY2(shown.contains(QStringLiteral("更名")) && shown.contains(QStringLiteral("新增")), qPrintable(shown.join(",")));
    menu->close();
    TfrmImageDisp v;
    v.setPicture(encoded(QSize(40, 30), Qt::red, "PNG"), "x.png");
    v.show();
    auto *box = v.findChild<QScrollArea *>("ScrollBox1");
    {
        // The viewer's scroll box gets its own menu, object name PopupMenu1.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box->viewport(), &event);
    }
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("PopupMenu1"));
    QApplication::activePopupWidget()->close();
}

void TestPictures::screenshots()
{
    const QString dir = shotFolder();
    // Runs only when a screenshot folder is configured.
    if (dir.isEmpty())
        QSKIP("TOREVAL_SHOT_DIR not set");
    // Six JPEG pictures of different shapes, each with a white ellipse, plus one GIF row showing
    // the fixed tile.
    const QColor colors[] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkYellow, Qt::darkCyan, Qt::magenta};
    const QSize sizes[] = {{400, 300}, {300, 400}, {500, 100}, {200, 200}, {640, 480}, {90, 300}};
    for (int i = 0; i < 6; ++i) {
        QImage image(sizes[i], QImage::Format_RGB32);
        image.fill(colors[i]);
        QPainter p(&image);
        p.setPen(QPen(Qt::white, 6));
        p.drawEllipse(image.rect().adjusted(10, 10, -10, -10));
        p.end();
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "JPG");
        addRow(m_a, QStringLiteral("图片%1").arg(i + 1), ".jpg", bytes);
    }
    addRow(m_a, "动画", ".gif", encoded(QSize(8, 8), Qt::red, "PNG"));
    list();
    m_main->resize(1100, 700);
    m_main->show();
    waitForTiles();
    list()->setCurrentRow(1);
    QTest::qWait(100);
    m_main->grab().save(dir + "/picture-tab.png");
    TfrmImageDisp v;
    // min(F_ID) is the first picture added, shown in the viewer for the second grab.
    v.setPicture(PictureStore(m_env->db()).data(m_env->db().scalar("select min(F_ID) from T_ImageREC").toInt()),
                 "图片1.jpg");
    v.resize(700, 520);
    v.show();
    QTest::qWait(100);
    v.grab().save(dir + "/viewer.png");
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
