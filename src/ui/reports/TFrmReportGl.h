#pragma once
// "报表管理器": the six reports of the asset register, to design or to preview.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace toreval {

class AssetRegisterView;

class TFrmReportGl : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmReportGl(AssetRegisterView *main, QWidget *parent = nullptr);

    // Command "报表设计": the record queries opened, then the chooser, modal.
    static void Execute(AssetRegisterView *main);

    QListWidget *list() const { return lbReports; }

public slots:
    void btnDesignClick();
    void btnPreviewClick();

private:
    AssetRegisterView *m_main;
    QLabel *Label1;
    QListWidget *lbReports;
    QPushButton *btnDesign;
    QPushButton *btnPreview;
    QPushButton *btnClose;
};

} // namespace toreval
