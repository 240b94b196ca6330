#pragma once
// Pictures of windows for looking at them, taken when TOREVAL_SHOT_DIR names a folder.
#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

namespace toreval::test {

// Folder for window pictures, when TOREVAL_SHOT_DIR names one (empty otherwise).
inline QString shotFolder()
{
    const QString dir = qEnvironmentVariable("TOREVAL_SHOT_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

// Shows the window and saves its picture as <name>.png in the shot folder, if there is one.
inline void shot(QWidget &w, const char *name)
{
    const QString dir = shotFolder();
    if (dir.isEmpty())
        return;
    w.show();
    QTest::qWait(30);
    w.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace toreval::test
