#pragma once
// Enter moves the focus to the next control, as Tab does (from a date box too,
// and from a check box, which it leaves as it is); Enter on a focused push or
// tool button presses it; inside a multi-line memo Enter stays a line break.
#include <QObject>

class QWidget;

namespace toreval {

class EnterKeyNavigator : public QObject
{
    Q_OBJECT
public:
    // Watches the window and every control it holds at this moment.
    explicit EnterKeyNavigator(QWidget *window);

    // Adds a control created later (and its children).
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

} // namespace toreval
