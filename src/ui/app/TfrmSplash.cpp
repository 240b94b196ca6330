/*
 * Draws a fixed 470x294 borderless start-up window centred on the primary screen, with one status
 * label along its bottom edge. SplashController owns at most one such window at a time. It records
 * every status text in its history, pushes each text to the window when one is shown, and pumps
 * non-input events so the window paints while start-up work blocks the event loop. Closing deletes
 * the window; showing a new one first closes the old one.
 */
#include "TfrmSplash.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace toreval {

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // Closing must not delete the window, because SplashController deletes it itself after close
    // and then clears its pointer.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(470, 294);
    m_label = new QLabel(tr("系统正在启动，请稍候 ....."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont f = m_label->font();
    f.setPixelSize(14);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // The label sits 40 px above the bottom edge (y 254, 24 px tall) and is 18 px in from each
    // side (18 + 434 = 452 = 470 - 18).
    m_label->setGeometry(18, 294 - 40, 434, 24);
    // Without a primary screen, the window keeps its default position.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TfrmSplash::setStatus(const QString &text)
{
    m_label->setText(text);
    // The label is repainted at once because the event loop may not run during start-up, so a
    // queued update could appear late.
    m_label->repaint();
}

void TfrmSplash::paintEvent(QPaintEvent *)
{
    // The start-up picture: drawn, so that no image file is needed.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0.0, QColor(0xE8, 0xF1, 0xFB));
    g.setColorAt(1.0, QColor(0xB9, 0xD3, 0xEE));
    p.fillRect(rect(), g);
    p.setPen(QPen(QColor(0x2B, 0x5C, 0x8A), 2));
    // The frame is inset so the 2 px pen stays inside the widget.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
    // A small emblem: stacked boxes standing for the register.
    p.setBrush(QColor(0x2B, 0x5C, 0x8A));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(34 + i * 8, 48 + i * 22, 70, 16), 3, 3);
    QFont title = font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x1F, 0x3F, 0x66));
    p.drawText(QRect(130, 40, 320, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Toreval"));
    QFont sub = font();
    sub.setPixelSize(22);
    p.setFont(sub);
    p.drawText(QRect(130, 84, 320, 34), Qt::AlignLeft | Qt::AlignVCenter, tr("固定资产管理软件"));
    QFont small = font();
    small.setPixelSize(13);
    p.setFont(small);
    p.setPen(QColor(0x44, 0x55, 0x66));
    p.drawText(QRect(130, 122, 320, 24), Qt::AlignLeft | Qt::AlignVCenter, tr("v2.28 企业版"));
}

SplashController::SplashController()
{
    showNewSplash();
}

SplashController::~SplashController()
{
    closeSplash();
}

void SplashController::setLabel(const QString &text)
{
    // The text is recorded even when no window is shown, so the history covers the whole start-up.
    m_history << text;
    if (m_splash) {
        m_splash->setStatus(text);
        // Only paint and other non-input events are processed, so clicks and keys cannot reach the
        // program during start-up.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void SplashController::closeSplash()
{
    if (m_splash) {
        m_splash->close();
        // Deleting right after close and nulling the pointer keeps the destructor and
        // showNewSplash from closing the same window twice.
        delete m_splash;
        m_splash = nullptr;
    }
}

void SplashController::showNewSplash()
{
    // A shown window is replaced, never stacked.
    closeSplash();
    m_splash = new TfrmSplash;
    m_splash->show();
    m_splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace toreval
