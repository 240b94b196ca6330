#pragma once
// Typing into controls with real key presses, the way a clerk does.
#include <QApplication>
#include <QDateEdit>
#include <QTest>
#include <QWidget>

namespace toreval::test {

// Gives the control the keyboard focus the way Tab does and lets its selection settle.
inline bool enterControl(QWidget *control)
{
    QApplication::setActiveWindow(control->window());
    control->setFocus(Qt::TabFocusReason);
    const bool focused = QTest::qWaitFor([control] { return control->hasFocus(); }, 2000);
    QCoreApplication::processEvents();
    return focused;
}

// Types the keys into the control; "\t" is the Tab key, "\n" Enter, "\b" Backspace, "\x1b" Esc.
inline void typeKeys(QWidget *control, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('\t'))
            QTest::keyClick(control, Qt::Key_Tab);
        else if (c == QLatin1Char('\n'))
            QTest::keyClick(control, Qt::Key_Return);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(control, Qt::Key_Backspace);
        else if (c == QChar(0x1b))
            QTest::keyClick(control, Qt::Key_Escape);
        else
            QTest::keyClick(control, c.toLatin1());
    }
}

// Enters the date box and types the date; Tab then leaves the box.
inline bool typeDate(QDateEdit *box, const QString &date)
{
    if (!enterControl(box))
        return false;
    typeKeys(box, date + QLatin1Char('\t'));
    return true;
}

} // namespace toreval::test
