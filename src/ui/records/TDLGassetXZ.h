#pragma once
// "固定资产选择": the asset picker of the change, repair and loan editors. The
// category tree beside a grid of the assets in use, filtered by code, name,
// model (规格) and category; "新增单位" adds an asset through the asset card.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace toreval {

class DataGrid;

class TDLGassetXZ : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGassetXZ(QWidget *parent = nullptr);

    // Lets the operator choose an asset; returns its code, or initialCode
    // when the picker is cancelled (or closed on an empty list). A code text
    // starts the search with the assets whose code begins with it.
    static QString PickAsset(QWidget *parent, const QString &initialCode, const QString &codeText = QString());

    // What PickAsset does before showing the dialog: the tree with its root
    // selected and the first search.
    void preparePick(const QString &initialCode, const QString &codeText = QString());
    // The code PickAsset returns after the dialog closed with the given result.
    QString resultCode(int dialogResult) const;

    DataGrid *grid() const { return DBGridEh1; }
    QTreeWidget *tree() const { return tvTree; }

public slots:
    void RefreshGrid();
    void BitBtn4Click(); // "新增单位"

protected:
    // Up, Down, Page Up and Page Down in a search box move through the grid.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateImages();

    QLineEdit *edtCode;
    QLineEdit *edtName;
    QLineEdit *edtSpec;
    QPushButton *BitBtn3;
    QTreeWidget *tvTree;
    DataGrid *DBGridEh1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn4;
    QString m_initial;
};

} // namespace toreval
