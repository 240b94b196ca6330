/*
 * A modal picture viewer that takes picture bytes from its caller, shows them at one of 15 zoom
 * levels, lets the operator load, export or clear the picture, and hands back the bytes when
 * closed. ShowPicture keeps the given bytes and path apart from the current ones that setPicture,
 * loadFile and clearPicture replace, and result() returns one pair or the other depending on
 * whether "保存" was used. Every change of picture or zoom goes through showLevel, which resizes the
 * PicturePanel inside the scroll area and refreshes the status panels. The menu bar, the tool bar
 * and the context menu all share the same actions.
 */
#include "TfrmImageDisp.h"

#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/register/MainCommands.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Zoom factors for levels 1 to 15; level 9 (index 8) is 1, the natural size, so level 1 shows 5%
// and level 15 shows 1000%.
const double kFactors[] = {0.05, 0.07, 0.1, 0.15, 0.2, 0.3, 0.5, 0.7, 1, 1.5, 2, 3, 5, 7, 10};

// The picture stretched to the panel's size; only the part on the screen is drawn, so a
// large picture at a high zoom costs no more than the window.
class PicturePanel : public QWidget
{
public:
    // The panel reads the dialog's own m_image through this pointer, so a new picture needs only a
    // resize and repaint, not a call on the panel.
    explicit PicturePanel(const QImage *image, QWidget *parent) : QWidget(parent), m_image(image)
    {
        setObjectName(QStringLiteral("Panel1"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_image->isNull())
            return;
        QPainter p(this);
        p.setClipRegion(event->region());
        // Smooth scaling is used only when the panel is no wider than the picture (shrunk or
        // natural size); enlarged pictures are drawn without smoothing.
        p.setRenderHint(QPainter::SmoothPixmapTransform, width() <= m_image->width());
        p.drawImage(rect(), *m_image);
    }

private:
    const QImage *m_image;
};

// Looks for the dot only in the file name, so dots in directory names are ignored; "d/photo.JPG"
// gives ".JPG" and a name without a dot gives an empty string.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QImage decode(const QByteArray &data, const QString &path)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const QString ext = extensionOf(path).toLower();
    // JPEG by its extension; anything else by what the data is.
    QImageReader reader(&buffer, ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") ? "jpeg" : "");
    // Auto-transform applies the orientation stored in the image data.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // When the read failed under a named format (for example, PNG bytes stored as ".jpg"), the
    // buffer is rewound and read again so the reader detects the format from the data.
    if (image.isNull() && !reader.format().isEmpty()) {
        buffer.seek(0);
        QImageReader any(&buffer);
        image = any.read();
    }
    return image;
}

} // namespace

TfrmImageDisp::TfrmImageDisp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImageDisp"));
    setWindowTitle(tr("图像显示"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Each action gets an object name so that command() can find it with findChild.
    auto make = [this](const char *name, const char *caption, const QIcon &icon, auto slot) {
        auto *a = new QAction(icon, tr(caption), this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QStyle *st = style();
    m_actAdd = make("ActAdd", "载入", st->standardIcon(QStyle::SP_DialogOpenButton), &TfrmImageDisp::loadPicture);
    m_actExport = make("ActExport", "输出", st->standardIcon(QStyle::SP_DialogSaveButton), &TfrmImageDisp::exportPicture);
    m_actClear = make("ActClear", "清空", st->standardIcon(QStyle::SP_DialogResetButton), &TfrmImageDisp::clearPicture);
    m_actMax = make("ActMax", "放大", MainCommands::letterIcon(QStringLiteral("+"), QColor(0x15, 0x65, 0xc0)),
                    &TfrmImageDisp::zoomIn);
    m_actMin = make("ActMin", "缩小", MainCommands::letterIcon(QStringLiteral("−"), QColor(0x15, 0x65, 0xc0)),
                    &TfrmImageDisp::zoomOut);
    m_actOld = make("ActOld", "原始尺寸", MainCommands::letterIcon(QStringLiteral("1"), QColor(0x45, 0x5a, 0x64)),
                    &TfrmImageDisp::naturalSize);
    m_actFull = make("ActFull", "全屏", st->standardIcon(QStyle::SP_TitleBarMaxButton), &TfrmImageDisp::enterFullView);
    m_actSave = make("ActSave", "保存", st->standardIcon(QStyle::SP_DialogApplyButton), &TfrmImageDisp::savePicture);
    m_actCancel = make("ActCancel", "取消", st->standardIcon(QStyle::SP_DialogCancelButton), &QDialog::reject);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *edit = m_menuBar->addMenu(tr("编辑"));
    edit->addActions({m_actAdd, m_actExport, m_actClear});
    edit->addSeparator();
    edit->addActions({m_actSave, m_actCancel});
    QMenu *zoom = m_menuBar->addMenu(tr("缩放"));
    zoom->addActions({m_actMax, m_actMin, m_actOld, m_actFull});
    m_menuBar->addAction(tr("退出"));
    root->setMenuBar(m_menuBar);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->addActions({m_actAdd, m_actExport, m_actClear});
    m_toolBar->addSeparator();
    m_toolBar->addActions({m_actMax, m_actMin});
    m_toolBar->addAction(m_actOld);
    m_toolBar->addAction(m_actFull);
    m_toolBar->addSeparator();
    m_toolBar->addActions({m_actSave, m_actCancel});
    // The tool bar calls "原始尺寸" shortly "原始".
    if (QWidget *b = m_toolBar->widgetForAction(m_actOld))
        if (auto *tb = qobject_cast<QToolButton *>(b))
            tb->setText(tr("原始"));
    root->addWidget(m_toolBar);

    m_box = new QScrollArea(this);
    m_box->setObjectName(QStringLiteral("ScrollBox1"));
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setWidgetResizable(false);
    m_box->setFocusPolicy(Qt::NoFocus);
    m_box->setBackgroundRole(QPalette::Dark);
    // The scroll area is not widget-resizable, so the panel keeps the size showLevel gives it and
    // scroll bars appear once it is larger than the view.
    m_panel = new PicturePanel(&m_image, m_box);
    m_box->setWidget(m_panel);
    root->addWidget(m_box, 1);

    m_box->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addActions({m_actAdd, m_actExport, m_actClear});
    popup->addSeparator();
    popup->addActions({m_actMax, m_actMin, m_actOld, m_actFull});
    popup->addSeparator();
    popup->addActions({m_actSave, m_actCancel});
    connect(m_box, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &pos) { popup->popup(m_box->mapToGlobal(pos)); });

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(true);
    // Panel 0 holds the caption, 1 the path, 2 the pixel size and 3 the zoom percent; only panel 3
    // stretches, and panel 4 has zero width.
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(m_status);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_status->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    m_panels[0]->setText(tr(" 图像"));
    m_panels[4]->setFixedWidth(0);
    root->addWidget(m_status);
    setFocusPolicy(Qt::StrongFocus);
    resize(760, 560);
    // Fills the panels before any picture is set; factorOf clamps, so the percent is defined
    // whatever m_level holds.
    updateStatus();
}

TfrmImageDisp::Result TfrmImageDisp::ShowPicture(QWidget *parent, const QByteArray &data, const QString &title)
{
    TfrmImageDisp viewer(parent);
    viewer.setPicture(data, title);
    // Kept apart from m_data and m_path, which loading or clearing overwrite, so that result() can
    // still return the caller's picture when nothing was saved.
    viewer.m_givenData = data;
    viewer.m_givenPath = title;
    DispFormPos(&viewer, 0);
    viewer.showLevel(9);
    viewer.exec();
    return viewer.result();
}

TfrmImageDisp::Result TfrmImageDisp::result() const
{
    Result r;
    // Without "保存" (cancel, or closing the window), the caller gets back exactly what it passed
    // in.
    if (!m_saved) {
        r.data = m_givenData;
        r.extension = extensionOf(m_givenPath);
        return r;
    }
    r.data = m_data;
    r.extension = extensionOf(m_path);
    // For example, clearing a picture and then saving returns empty data, an empty extension and
    // changed set to true.
    r.changed = m_data != m_givenData;
    return r;
}

double TfrmImageDisp::factorOf(int level)
{
    // Out-of-range levels are clamped, so level 0 reads 0.05 and level 20 reads 10.
    return kFactors[qBound(1, level, 15) - 1];
}

QAction *TfrmImageDisp::command(const char *objectName) const
{
    return findChild<QAction *>(QLatin1String(objectName));
}

QSize TfrmImageDisp::panelSize() const
{
    return m_panel->size();
}

void TfrmImageDisp::setPicture(const QByteArray &data, const QString &path)
{
    m_data = data;
    m_path = path;
    // Empty data gives an empty view without any error; data that does not decode shows the error,
    // but m_data and m_path still take the new values.
    m_image = data.isEmpty() ? QImage() : decode(data, path);
    if (!data.isEmpty() && m_image.isNull())
        ShowMess(tr("读取文件：") + path + tr("时发生错误！") + QLatin1Char('\n') +
                     tr("该文件不是标准格式的文件，或者该文件已经被损坏！"),
                 MsgError);
    showLevel(9);
}

bool TfrmImageDisp::loadFile(const QString &path)
{
    QFile file(path);
    // Returns false without touching the current picture when the path is empty, missing or cannot
    // be opened; otherwise returns whether the bytes decoded.
    if (path.isEmpty() || !file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    setPicture(file.readAll(), path);
    return !m_image.isNull();
}

void TfrmImageDisp::showLevel(int level)
{
    m_level = qBound(1, level, 15);
    m_panel->hide();
    QSize size = m_image.size();
    // Level 9 uses the picture's own size, avoiding rounding; an 800x600 picture at level 6 (0.3)
    // becomes 240x180, and at level 15 becomes 8000x6000.
    if (m_level != 9)
        size = QSize(qRound(size.width() * factorOf(m_level)), qRound(size.height() * factorOf(m_level)));
    m_panel->resize(size.expandedTo(QSize(0, 0)));
    // With no picture, the panel stays hidden and the scroll area shows only its dark background.
    m_panel->setVisible(!m_image.isNull());
    updateStatus();
}

void TfrmImageDisp::updateStatus()
{
    m_panels[1]->setText(m_path);
    m_panels[2]->setText(QStringLiteral("%1x%2").arg(m_image.width()).arg(m_image.height()));
    // Level 1 gives "5%", level 12 gives "300%".
    m_panels[3]->setText(QStringLiteral("%1%").arg(qRound(factorOf(m_level) * 100)));
    for (int i : {1, 2})
        m_panels[i]->setFixedWidth(m_panels[i]->fontMetrics().horizontalAdvance(m_panels[i]->text()) + 20);
}

void TfrmImageDisp::zoomIn()
{
    // The enabled state also guards direct calls, so zooming stops at level 15; once above level
    // 1, zooming out is possible again.
    if (!m_actMax->isEnabled())
        return;
    showLevel(m_level + 1);
    if (m_level >= 15)
        m_actMax->setEnabled(false);
    if (m_level >= 2)
        m_actMin->setEnabled(true);
}

void TfrmImageDisp::zoomOut()
{
    if (!m_actMin->isEnabled())
        return;
    showLevel(m_level - 1);
    if (m_level <= 1)
        m_actMin->setEnabled(false);
    if (m_level <= 14)
        m_actMax->setEnabled(true);
}

void TfrmImageDisp::naturalSize()
{
    showLevel(9);
}

void TfrmImageDisp::enterFullView()
{
    // Menus, tool bar and status bar are hidden so the picture fills the screen; Esc in
    // keyPressEvent brings them back.
    if (m_full)
        return;
    m_full = true;
    m_menuBar->hide();
    m_toolBar->hide();
    m_status->hide();
    showFullScreen();
    showLevel(9);
}

void TfrmImageDisp::leaveFullView()
{
    if (!m_full)
        return;
    m_full = false;
    showNormal();
    m_menuBar->show();
    m_toolBar->show();
    m_status->show();
    showLevel(9);
}

void TfrmImageDisp::loadPicture()
{
    const QString file = FileDialogService::instance().openFile(
        this, tr("载入"), QString(),
        tr("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif);;JPEG 图片 (*.jpg *.jpeg);;GIF 图片 (*.gif);;位图 (*.bmp)"));
    // An empty name means the dialog was cancelled; decoding errors are reported by setPicture,
    // not here.
    if (file.isEmpty())
        return;
    loadFile(file);
}

void TfrmImageDisp::exportPicture()
{
    if (m_image.isNull())
        return;
    const QString base = QFileInfo(m_path).completeBaseName();
    QString file = FileDialogService::instance().saveFile(
        this, tr("输出"), base, tr("JPEG 图片 (*.jpg *.jpeg);;GIF 图片 (*.gif);;位图 (*.bmp)"));
    if (file.isEmpty())
        return;
    // The chosen extension selects the format, but the file is written under the stem plus a fixed
    // extension, so "a.jpeg" is written as "a.jpg" and any other extension produces a JPEG named
    // ".jpg".
    const QString ext = extensionOf(file).toLower();
    const QFileInfo info(file);
    const QString stem = info.dir().filePath(info.completeBaseName());
    bool ok = false;
    if (ext == QLatin1String(".gif")) {
        // The picture in its own format, under the name with ".gif".
        QFile out(stem + QStringLiteral(".gif"));
        // The GIF choice writes the stored bytes unchanged, whatever format they actually hold.
        ok = out.open(QIODevice::WriteOnly) && out.write(m_data) == m_data.size();
    } else if (ext == QLatin1String(".bmp")) {
        ok = m_image.save(stem + QStringLiteral(".bmp"), "BMP");
    } else {
        // JPEG output is converted to RGB32 first (dropping alpha) and saved at quality 90.
        ok = m_image.convertToFormat(QImage::Format_RGB32).save(stem + QStringLiteral(".jpg"), "JPG", 90);
    }
    if (!ok)
        ShowMess(tr("输出文件失败！"), MsgError);
}

void TfrmImageDisp::clearPicture()
{
    m_data.clear();
    m_path.clear();
    m_image = QImage();
    showLevel(9);
}

void TfrmImageDisp::savePicture()
{
    // Must be set before accept(), because result() reads it after exec() returns.
    m_saved = true;
    accept();
}

void TfrmImageDisp::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *v = m_box->verticalScrollBar();
    QScrollBar *h = m_box->horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc leaves full screen; otherwise it does nothing.
        leaveFullView();
        // Esc is consumed here, so it never reaches QDialog's handling that would close the
        // viewer.
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Space:
    case Qt::Key_Slash:
        naturalSize();
        return;
    case Qt::Key_PageUp:
        // QScrollBar::setValue clamps to the bar's range, so scrolling past either end just stops
        // there.
        v->setValue(v->value() - v->pageStep());
        return;
    case Qt::Key_PageDown:
        v->setValue(v->value() + v->pageStep());
        return;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        return;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        return;
    default:
        // Every other key gets the dialog's default handling.
        QDialog::keyPressEvent(event);
    }
}

} // namespace toreval
