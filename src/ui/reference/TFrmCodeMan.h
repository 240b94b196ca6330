#pragma once
// "选项设置": the flat code lists of t_code (departments, states of use,
// employees, acquisition types, units, disposal and document types, special
// symbols), one tab per list. Changes are cached while the window is in edit
// mode and written in one transaction on "保存".
#include <QDialog>
#include <QList>

class QAction;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QTableView;

namespace toreval {

class CodeListModel;
class CodeListView;

class TFrmCodeMan : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmCodeMan(QWidget *parent = nullptr);
    ~TFrmCodeMan() override;

    // Command "选项...": creates the window, shows it modally and frees it.
    static void Execute(QWidget *parent);

    // The tabs in order: object name (the kind is the name without its first
    // character) and caption.
    struct TabDef
    {
        QString name;
        QString caption;
    };
    static QList<TabDef> tabDefs();

    QString currentKind() const { return m_kind; }
    bool isEditing() const { return m_editing; }
    CodeListModel *model() const { return m_model; }
    QTableView *grid() const;

public slots:
    void selectTab(int index); // as a click on the index-th tab
    void tbNewClick();
    void tbEditClick();
    void tbDelClick();
    void tbSaveClick();
    void tbCancelClick();
    void tbPrintClick();
    void tbRefreshClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QAction *makeAction(const QString &name, const QString &text, const QKeySequence &key);
    void setEditMode(bool editing);
    void readList();
    void postEdit();
    // Appends an empty entry in edit mode and opens its editor.
    void appendEntry();
    void reportFailedWrite(const QString &reason);

    CodeListModel *m_model = nullptr;
    CodeListView *m_grid = nullptr;
    QButtonGroup *m_tabs = nullptr;
    QList<QAbstractButton *> m_tabButtons;
    QAction *m_tbNew = nullptr;
    QAction *m_tbEdit = nullptr;
    QAction *m_tbDel = nullptr;
    QAction *m_tbSave = nullptr;
    QAction *m_tbCancel = nullptr;
    QAction *m_tbPrint = nullptr;
    QAction *m_tbRefresh = nullptr;
    QAction *m_tbExit = nullptr;
    QString m_kind;
    QString m_caption; // caption of the current tab, as it stands
    bool m_editing = false;
};

} // namespace toreval
