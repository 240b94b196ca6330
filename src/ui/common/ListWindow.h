#pragma once
// The shell every list window stands on (the history list, the operation log, the statistics
// windows, and the record and query lists): from top to bottom the tool bar of the list
// windows with its keys (ListToolBar), the filter panel, an optional side list beside the
// grid (list types with "全部"), the data grid with its stored layout, and the status bar.
// The base does the record navigation, "退出", and "保存当前设置" after a question; the
// derived window lays out its filter controls in filterPanel(), connects 查询, 删除, 打印,
// 设置 and 导出 to its own slots, and sets the status panels.
#include <QDialog>
#include <QList>

class QAction;
class QLabel;
class QSplitter;
class QWidget;

namespace toreval {

class DataGrid;
class ListToolBar;

class ListWindow : public QDialog
{
    Q_OBJECT
public:
    DataGrid *grid() const { return DBGridEh1; }
    QString layoutKey() const { return m_layoutKey; }
    // Text of a status bar panel (0-based).
    QString panelText(int panel) const;

public slots:
    void tbFirstClick();
    void tbPriorClick();
    void tbNextClick();
    void tbLastClick();

protected:
    struct Setup
    {
        QString objectName;            // "frmAssetDelTj"
        QString caption;               // window title
        QString layoutKey;             // cfg_Grid key of the grid (kept lower case)
        QString deleteCaption;         // "删除", "清除", or empty for no delete button
        QList<int> panelWidths{150, 150, 100, 50}; // the last panel is right-aligned
    };
    ListWindow(const Setup &setup, QWidget *parent = nullptr);

    // The empty filter panel (object name pnlFilter); the window gives it a layout.
    QWidget *filterPanel() const { return m_filterPanel; }
    // Places a side list left of the grid (the record lists' list types).
    void setSideWidget(QWidget *side);
    void setPanelText(int panel, const QString &text);
    // Shows the grid's row count after the prefix in the panel, now and again when the count
    // read off the GUI thread arrives (until then "正在计数…").
    void showRowCount(int panel, const QString &prefix);
    // Loads the grid's stored layout (call when the columns are set).
    void loadGridLayout();
    // True when the grid is closed or holds no row.
    bool listEmpty() const;
    // Home/End/PgUp/PgDn of the filter boxes go to the record navigation.
    void showEvent(QShowEvent *event) override;

    ListToolBar *m_toolBar; // its actions: tbQuery, tbDel (when a delete caption is given), tbFirst, ...
    DataGrid *DBGridEh1;
    QList<QLabel *> m_panels;

private:
    void saveLayoutAsked();

    QString m_layoutKey;
    int m_countPanel = -1;
    QString m_countPrefix;
    QWidget *m_filterPanel;
    QSplitter *m_body;
};

} // namespace toreval
