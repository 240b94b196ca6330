/*
 * Shows a delayed progress window while long work runs on the GUI thread. The work calls report()
 * directly or through the callbacks, and each call decides whether to repaint, to create the
 * window, and which range to show. Two timers are shared: one counts the time since construction,
 * the other the time since the last repaint. The window is created on a late call and deleted by
 * the destructor.
 */
#include "LongWorkProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace toreval {

namespace {
constexpr qint64 ShowAfterMs = 500;
constexpr qint64 PaintEveryMs = 40;
constexpr int Steps = 1000;
} // namespace

LongWorkProgress::LongWorkProgress(QWidget *parent, const QString &title, const QString &text)
    : m_parent(parent), m_title(title), m_text(text)
{
    m_elapsed.start();
    m_sincePaint.start();
}

LongWorkProgress::~LongWorkProgress()
{
    // m_dialog is a QPointer, so this is null when the window was never shown or is already gone,
    // and deleting null does nothing.
    delete m_dialog.data();
}

void LongWorkProgress::report(qint64 done, qint64 total)
{
    // Calls within 40 ms of the last repaint return at once, including those in the first 40 ms,
    // so frequent reporting costs almost nothing.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || m_sincePaint.elapsed() < PaintEveryMs)
        return;
    const QString label = QObject::tr("%1\n已用 %2 秒").arg(m_text).arg(m_elapsed.elapsed() / 1000);
    if (!m_dialog) {
        if (m_elapsed.elapsed() < ShowAfterMs)
            return;
        // No cancel button: the work cannot stop halfway. Sized for its two lines at once.
        m_dialog = new QProgressDialog(label, QString(), 0, 0, m_parent);
        m_dialog->setObjectName(QStringLiteral("LongWorkProgress"));
        m_dialog->setWindowTitle(m_title);
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(0);
        m_dialog->setMinimumWidth(360);
        m_dialog->adjustSize();
        m_dialog->show();
    }
    if (total > 0) {
        m_dialog->setRange(0, Steps);
        // The share is scaled to 1000 steps: 250 of 1000 gives 250, and 3 of 2 gives 1500, which
        // is clamped to 1000.
        m_dialog->setValue(int(std::clamp<qint64>(done * Steps / total, 0, Steps)));
    } else {
        m_dialog->setRange(0, 0);
    }
    m_dialog->setLabelText(label);
    // Repaints and timers run while clicks and keys wait, so nothing new can start in the middle
    // of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sincePaint.restart();
}

} // namespace toreval
