#pragma once
// "资产类型资料": the asset category tree (t_treecode, kind "type"). Mode 1
// maintains it (add siblings and children with generated codes, rename,
// delete a branch); mode 2 also lets the user pick a category path.
#include <QDialog>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace toreval {

class TDLGenterCaption;

class TFrmTreeCodeMan : public QDialog
{
    Q_OBJECT
public:
    enum Mode { MaintenanceMode = 1, PickerMode = 2 };

    explicit TFrmTreeCodeMan(QWidget *parent = nullptr);

    // Command "资产分类": maintains the tree in a modal window. Returns true
    // when a category was added, renamed or deleted. Afterwards the main
    // window reloads its category tree and its asset list.
    static bool ExecuteMaintenance(QWidget *parent);
    // The category picker of the asset card, the query windows and the caption
    // prompt: returns the chosen category path ("\\" for the root), or current
    // unchanged when the picker is cancelled.
    static QString PickCategory(QWidget *parent, const QString &current);

    // Sets the mode (1 maintenance, 2 picker) and loads the tree.
    void SetTreeMode(int mode);
    // Picker mode without showing the window: shows the bottom panel and
    // selects and expands every node whose path equals current.
    void preparePick(const QString &current);
    // The path PickCategory returns once the window has closed.
    QString pickedPath() const { return m_picked; }

    int mode() const { return m_mode; }
    QString kind() const { return m_kind; }
    QTreeWidget *tree() const { return m_tree; }
    bool changed() const { return m_changed; }

public slots:
    void acAddExecute();
    void acAddChildExecute();
    void acEditExecute();
    void acDeleteExecute();
    void confirmPick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QAction *makeAction(const QString &name, const QString &text);
    void updateImages();
    QString askName(const QString &caption, const QString &initial);
    bool insertCategory(const QString &code, const QString &name, const QString &path);

    QTreeWidget *m_tree = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_bottom = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QAction *m_acAdd = nullptr;
    QAction *m_acAddChild = nullptr;
    QAction *m_acEdit = nullptr;
    QAction *m_acDelete = nullptr;
    QTreeWidgetItem *m_lastImaged = nullptr;
    int m_mode = MaintenanceMode;
    QString m_kind = QStringLiteral("type");
    QString m_rootCaption;
    QString m_picked;
    bool m_changed = false;
};

// Lets the caption prompt's category-picker button open the category tree in
// picker mode.
void installCategoryPicker(TDLGenterCaption &prompt);

} // namespace toreval
