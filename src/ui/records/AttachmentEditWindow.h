#pragma once
// The frame the accessory and document editors share: the asset summary, the continuous-add
// box, the record navigator over the register's tab, "确定" and "取消", Enter, Ctrl+S and Esc,
// and what happens after a save (the tab read again, the saved record made current, the
// window cleared for the next record or closed).
#include "db/AttachmentStore.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace toreval {

class DataGrid;
class EnterKeyNavigator;

class AttachmentEditWindow : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NewMode = 0, ModifyMode = 1 };

    // Fills the window for the mode and shows it modally; returns the dialog result.
    int ShowEditor(int mode);
    // Everything ShowEditor does before the window is shown (tests show it themselves).
    void PrepareEditor(int mode);
    void SetEditMode(bool modify);
    // Fills the controls from the tab's current record, or clears them.
    virtual void LoadRecord(bool fromCurrent) = 0;

    bool isModify() const { return m_modify; }
    int currentId() const { return m_currentId; }
    int savedId() const { return m_savedId; }

public slots:
    void Button1Click();
    void navigate(int step); // 0 first, 1 prior, 2 next, 3 last

protected:
    AttachmentEditWindow(int tab, const char *newCaption, const char *modifyCaption, QWidget *parent);
    // Builds the bottom bar below the form the window laid out in formLayout().
    void finishLayout(QPlainTextEdit *summary);
    QVBoxLayout *formLayout() const { return m_root; }

    // Checks the input (false: the window has said why and focused the control).
    virtual bool validate() { return true; }
    // The store's part of a save: a new record of the asset (returns its F_ID), or the record
    // m_currentId changed from what was loaded (the store compares it with the stored row).
    virtual int addRecord(AttachmentStore &store, int mainId) = 0;
    virtual AttachmentStore::Outcome updateRecord(AttachmentStore &store) = 0;
    virtual QWidget *firstControl() const = 0;
    virtual QString logKind() const = 0; // 配件, 文档: also in the messages of a refused save
    virtual QString logName() const = 0;

    DataGrid *tabGrid() const;
    int tabCurrentId() const;
    void fillSummary();
    // m_currentId becomes the tab's current record (0 when not fromCurrent or no database),
    // and read loads it from the store (a failure is logged; the window then starts empty).
    void loadCurrent(bool fromCurrent, const std::function<void(AttachmentStore &store)> &read);
    // The message of a failed save.
    void saveFailed();

    int m_currentId = 0;

private:
    bool assetInScope();
    // Writes the record; returns its F_ID, or 0 when nothing was written (the window has said
    // why: the database failed, or the record was changed or deleted meanwhile).
    int write(int mainId);

    int m_tab;
    const char *m_newCaption;
    const char *m_modifyCaption;
    bool m_modify = false;
    int m_savedId = 0;
    QVBoxLayout *m_root;
    QPlainTextEdit *m_summary = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    EnterKeyNavigator *m_enter = nullptr;
};

} // namespace toreval
