#pragma once
// "自定义设置": the captions of the twelve user-defined asset fields, the
// decimals shown for quantities, unit prices and amounts (KeyValue rows 1-15)
// and the default Chinese input method (config.ini "Config"/"CurImeName").
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace toreval {

class TfrmZDYset : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmZDYset(QWidget *parent = nullptr);

    // Command "自定义设置": shows the window modally. Returns true when the
    // settings were saved (the register then rebuilds its column titles and
    // formats from the login state).
    static bool Execute(QWidget *parent);

    // Input methods the platform offers: the system default (stored as the
    // empty text) and the input-context plugins Qt can load, with the
    // QT_IM_MODULE value first when it is set.
    static QStringList availableInputMethods();
    // Entry of the list that stands for "no particular input method".
    static QString systemDefaultIme();

public slots:
    // "确定": stores the captions and decimals, the formats and the input
    // method; closes the window on success.
    void btnOKClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void readSettings();

    QLineEdit *m_fields[12] = {};
    QSpinBox *m_rsAmount = nullptr;
    QSpinBox *m_rsPrice = nullptr;
    QSpinBox *m_rsTotal = nullptr;
    QComboBox *m_cbbImeName = nullptr;
    QTabWidget *m_pages = nullptr;
};

} // namespace toreval
