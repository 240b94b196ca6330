#pragma once
// The picture viewer ("图像显示"): one picture with zoom levels, full screen, loading
// another file, export as JPEG, GIF or bitmap, and "保存" / "取消". The viewer works on the
// picture's data; it never writes the database (the caller stores what "保存" returns).
#include <QByteArray>
#include <QDialog>
#include <QImage>

class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace toreval {

class TfrmImageDisp : public QDialog
{
    Q_OBJECT
public:
    struct Result
    {
        bool changed = false; // "保存" with another picture than the one given
        QByteArray data;      // the picture saved (empty after "清空")
        QString extension;    // its extension, with the dot
    };

    explicit TfrmImageDisp(QWidget *parent = nullptr);

    // Shows the picture modally (title: the name shown in the status bar) and returns what
    // "保存" kept; "取消" or closing otherwise returns the picture given, unchanged.
    static Result ShowPicture(QWidget *parent, const QByteArray &data, const QString &title);

    // Shows picture data (the extension decides the reader as for a file of that name).
    void setPicture(const QByteArray &data, const QString &path);
    // Loads a file as "载入" does; false when it cannot be read.
    bool loadFile(const QString &path);
    Result result() const;

    static double factorOf(int level);
    int level() const { return m_level; }
    void showLevel(int level);
    bool isFullView() const { return m_full; }
    QString currentPath() const { return m_path; }
    QSize panelSize() const;
    QAction *command(const char *objectName) const;

public slots:
    void zoomIn();
    void zoomOut();
    void naturalSize();
    void enterFullView();
    void leaveFullView();
    void loadPicture();
    void exportPicture();
    void clearPicture();
    void savePicture();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateStatus();

    QMenuBar *m_menuBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QScrollArea *m_box = nullptr;  // ScrollBox1
    QWidget *m_panel = nullptr;    // the picture
    QStatusBar *m_status = nullptr;
    QLabel *m_panels[5] = {};
    QAction *m_actAdd, *m_actExport, *m_actClear, *m_actMax, *m_actMin, *m_actOld, *m_actFull, *m_actSave,
        *m_actCancel;

    QImage m_image;
    QByteArray m_data;
    QString m_path;
    QByteArray m_givenData;
    QString m_givenPath;
    int m_level = 9;
    bool m_full = false;
    bool m_saved = false;
};

} // namespace toreval
