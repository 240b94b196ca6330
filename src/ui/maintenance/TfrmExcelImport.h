#pragma once
// "Excel 数据导入": the four-page wizard that appends the rows of a sheet to
// the register through the column mapping of cfg_import.
#include "db/ImportStore.h"
#include "io/SheetReader.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;

namespace toreval {

class SheetModel;
class PreviewModel;

class TfrmExcelImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmExcelImport(const QString &table = QStringLiteral("t_Assets"), QWidget *parent = nullptr);
    ~TfrmExcelImport() override;

    // Command "导入资产资料": runs the wizard; true when rows were imported.
    static bool Execute(QWidget *parent);

    // The template workbook beside the program (put there from the program's
    // resources when missing).
    static QString samplePath();
    // Opens a file with the desktop's program. Tests replace it.
    static void setFileOpener(std::function<bool(const QString &)> opener);

    int step() const { return m_step; }
    // The headings of the mapping page ("对应的Excel字段"), in mapping order.
    QStringList mappingHeadings() const;
    void setMappingHeading(int row, const QString &heading);
    // Headings of the mapping the sheet lacks (cleared and marked on the page).
    QStringList missingHeadings() const { return m_missing; }
    PreviewModel *previewModel() const { return m_preview; }
    const SheetTable &sheet() const;
    // The failing row of the last preview (0 when it was complete).
    int failedRow() const { return m_failedRow; }
    qint64 importedCount() const { return m_imported; }

public slots:
    void btnPriorClick();
    void btnNextClick();
    void btnOpenSampleClick();
    void btnOpenFileClick();
    void sheetChosen(int index);
    void batchEditColumn(); // "批量修改当前所选列"
    void deleteRows();      // "删除当前指定所选行"
    void stopWork();        // the progress bar's "停止"

protected:
    void reject() override;

private:
    bool openWorkbook();
    bool readChosenSheet(const QString &name, QStringList *names = nullptr);
    void showMapping();
    void buildPreview();
    void finish();
    void showStep(int step);
    void beginWork(int maximum);
    void endWork();
    bool keepGoing(int done);

    QString m_table;
    int m_step = 0;
    QStackedWidget *m_pages;
    QLineEdit *m_edtSample;
    QLineEdit *m_edtFile;
    QComboBox *m_cbbSheets;
    QTableView *m_gridSheet;
    SheetModel *m_sheet;
    QTableWidget *m_gridMapping;
    QLabel *m_lblMissing;
    QTableView *m_gridPreview;
    PreviewModel *m_preview;
    QProgressBar *m_progress;
    QPushButton *m_btnStop;
    QPushButton *m_btnPrior;
    QPushButton *m_btnNext;
    QPushButton *m_btnCancel;
    QList<ImportMapping> m_mapping;
    QStringList m_missing;
    QString m_openedFile;
    int m_failedRow = 0;
    bool m_working = false;
    bool m_stop = false;
    qint64 m_imported = 0;
};

} // namespace toreval
