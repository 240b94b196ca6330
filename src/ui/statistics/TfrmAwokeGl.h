#pragma once
// "业务提醒": the reminders due from today to a chosen number of days ahead (t_client), and the
// loans not yet returned whose planned return date falls within those days or has passed.
// Rows due today or overdue are drawn in red. Shown at start-up when switched on; closes at
// once when there is nothing to remind of.
#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace toreval {

class DataGrid;

class TfrmAwokeGl : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAwokeGl(QWidget *parent = nullptr);

    // Start-up: shows the window (not modal, on top of the others) and closes it again at once
    // when its list is empty; a list that could not be read is reported and the window stays.
    // Returns the window while it stays open, else null.
    static TfrmAwokeGl *ShowAtStart(QWidget *mainWindow);
    // The window opened by hand.
    static void Execute(QWidget *parent);

    DataGrid *grid() const { return m_grid; }

public slots:
    void btnRefreshClick(); // 刷新(&R)
    void btnPrintClick();   // 打印(&P)
    void btnDesignClick();  // 报表设置

protected:
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void saveSettings();

    DataGrid *m_grid;
    bool m_queryFailed = false; // the last query could not be read
    QCheckBox *CheckBox1;
    QSpinBox *rseDate;
};

} // namespace toreval
