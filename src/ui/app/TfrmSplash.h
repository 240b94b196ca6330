#pragma once
#include "ui/common/TdmData.h"

#include <QWidget>

class QLabel;

namespace toreval {

// The borderless start-up window with its one status label.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }
    void setStatus(const QString &text); // sets the label and repaints it at once

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};

// Connects the data module's connection attempt to real splash windows.
class SplashController : public StartupSplash
{
public:
    SplashController();
    ~SplashController() override;
    void setLabel(const QString &text) override;
    void closeSplash() override;
    void showNewSplash() override;
    TfrmSplash *splash() const { return m_splash; }
    QStringList history() const { return m_history; }

private:
    TfrmSplash *m_splash = nullptr;
    QStringList m_history;
};

} // namespace toreval
