#pragma once
// The register's record pane: the list of record tabs (附件 图片 文档 备注 变更 维修 借用), the
// tool bar of the record commands, and one page per tab (a grid, the picture thumbnails or the
// memo). A page's records are read when the page is shown and follow the current asset while
// they are open. The pane knows nothing of the main window: it asks the asset source for the
// current asset and finds its commands through the action lookup.
#include "db/RecordStore.h"

#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QToolBar;

namespace toreval {

class DataGrid;
class PictureList;

class RecordTabs : public QWidget
{
    Q_OBJECT
public:
    struct AssetSource
    {
        std::function<bool()> listRun;       // false: no list yet, nothing is read
        std::function<QVariant()> mainId;    // F_mainID of the current asset, invalid when none
        std::function<QString()> memo;       // its F_memo2
        std::function<QVariant(const QString &field)> assetValue; // a value of the current asset
        std::function<bool()> listEmpty;     // the asset list holds no row
    };
    using ActionLookup = std::function<QAction *(int no)>;

    // assetMenu: the pop-up menu of the asset grid, which the loans grid shares.
    RecordTabs(AssetSource source, const ActionLookup &action, QMenu *assetMenu, QWidget *parent = nullptr);

    RecordKind current() const { return m_current; }
    void show(RecordKind kind);
    DataGrid *grid(RecordKind kind) const; // null for the pictures and the memo
    QList<DataGrid *> grids() const;
    PictureList *pictures() const { return m_pictures; }
    static QString layoutKey(RecordKind kind);

    // Reads the current page's records (all pages with records when all is set) unless open.
    void openPages(bool all);
    // Reads one page again.
    void reopen(RecordKind kind);
    // Marks every page (or one) closed, so the next openPages reads it again.
    void markAllClosed();
    void markClosed(RecordKind kind) { m_open[int(kind)] = false; }
    // Every open page reads the records of the asset now current.
    void followCurrentAsset();
    // Closes the grids and empties the pictures (the data is about to go away).
    void closeAll();
    // A record command (901-909) on the current page; the caller has checked its right.
    void runCommand(int no);
    // The windows of the record commands 新增, 修改 and 归还 of a page; true when handled.
    using CommandHandler = std::function<bool(RecordKind kind, int no)>;
    static void setCommandHandler(CommandHandler handler);

signals:
    void currentChanged(RecordKind kind);
    void recordActivated(); // a double click on a record
    void notProvided(int no);
    void assetListFocusWanted(); // the user is to pick an asset first

private:
    static CommandHandler &commandHandler();
    void onRowChanged(int row);
    void setCommandVisibility();
    void loadPictures();

    AssetSource m_source;
    ActionLookup m_action;
    QListWidget *m_tabList = nullptr;  // ListView1
    QStackedWidget *m_pages = nullptr; // rpcList
    DataGrid *m_grids[kRecordKindCount + 1] = {};
    PictureList *m_pictures = nullptr;  // ListView2
    QPlainTextEdit *m_memo = nullptr;   // DBMemo1
    QCheckBox *m_chkReturned = nullptr; // CheckBox2
    QToolBar *m_toolbar = nullptr;      // ToolBar2
    QMenu *m_menu = nullptr;            // PopupMenu2
    bool m_open[kRecordKindCount + 1] = {};
    RecordKind m_current = RecordKind::Accessories;
};

} // namespace toreval
