#pragma once
#include <QMainWindow>

namespace toreval {

// The main window of the register.
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
};

} // namespace toreval
