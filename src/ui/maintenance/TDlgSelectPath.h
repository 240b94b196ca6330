#pragma once
// "选择文件路径": the folder picker of the backup window — a drive list, a
// folder list and the label "路径名：" with the chosen folder.
#include <QDialog>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace toreval {

class TDlgSelectPath : public QDialog
{
    Q_OBJECT
public:
    // given: the folder field's text (trimmed here). Its drive is selected and,
    // when the folder exists, the folder list opens on it.
    explicit TDlgSelectPath(const QString &given, QWidget *parent = nullptr);

    // Shows the picker modally: "确定" returns the chosen folder (trimmed),
    // "取消" the given text.
    static QString Execute(QWidget *parent, const QString &given);
    // Tests: runs the prepared picker instead of exec().
    static void setRunner(std::function<int(TDlgSelectPath *)> runner);

    QString chosenFolder() const;
    void selectFolder(const QString &folder);

private:
    void driveChanged(int index);

    QString m_given;
    QComboBox *m_cbbDrive;
    QTreeView *m_folders;
    QFileSystemModel *m_model;
    QLabel *m_lblPath;
};

} // namespace toreval
