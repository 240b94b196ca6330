#pragma once
// The register's status bar (StatusBar1): " 当前用户", the operator, " 当前日期时间", the clock
// (updated every second) and the product with its support line.
#include <QStatusBar>

class QLabel;
class QTimer;

namespace toreval {

class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget *parent = nullptr);

    // The operator and the time from the login state and the clock.
    void refresh();
    void stopClock();

private:
    QLabel *m_panels[5] = {};
    QTimer *m_clock = nullptr;
};

} // namespace toreval
