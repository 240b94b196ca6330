#pragma once
// A progress window for long work that runs on the GUI thread and reports now and then (a
// backup, a compaction): it appears once the work has taken half a second, shows the share done
// (a moving bar when the total is unknown) and the seconds taken, and keeps the windows painting
// while input waits for the work to end. It closes when it goes out of scope. Without a widget
// application (the command line, scripted runs) it shows nothing.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

namespace toreval {

class LongWorkProgress
{
public:
    LongWorkProgress(QWidget *parent, const QString &title, const QString &text);
    ~LongWorkProgress();
    LongWorkProgress(const LongWorkProgress &) = delete;
    LongWorkProgress &operator=(const LongWorkProgress &) = delete;

    // `done` of `total` (total 0: not known).
    void report(qint64 done, qint64 total);

    // The same as callbacks for the database layer.
    std::function<void(qint64, qint64)> progress()
    {
        return [this](qint64 done, qint64 total) { report(done, total); };
    }
    std::function<void()> waiting()
    {
        return [this] { report(0, 0); };
    }

    // Whether the window has been shown (for tests).
    bool shown() const { return !m_dialog.isNull(); }

private:
    QWidget *m_parent;
    QString m_title;
    QString m_text;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_elapsed;
    QElapsedTimer m_sincePaint;
};

} // namespace toreval
