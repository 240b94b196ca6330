#pragma once
// "Excel 数据导入": the four-page wizard that appends the rows of a sheet to
// the register through the column mapping of cfg_import.
#include "db/ImportStore.h"
#include "io/SheetReader.h"

#include <QDialog>
#include <QSet>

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

    int step() const { return m_step; }
    // The headings of the mapping page ("对应的Excel字段"), in mapping order.
    QStringList mappingHeadings() const;
    void setMappingHeading(int row, const QString &heading);
    // Headings of the mapping the sheet lacks (cleared and marked on the page).
    QStringList missingHeadings() const { return m_missing; }
    PreviewModel *previewModel() const { return m_preview; }
    const SheetTable &sheet() const;
    // What to do with the rows of each kind, as chosen on the preview page.
    ImportChoices choices() const;
    // The outcome of the last "完成" (written, or stopped with the rows that stopped it).
    const ImportOutcome &lastOutcome() const { return m_outcome; }
    qint64 importedCount() const { return m_outcome.written ? m_outcome.added : 0; }

public slots:
    void btnPriorClick();
    void btnNextClick();
    void btnOpenSampleClick();
    void btnOpenFileClick();
    void sheetChosen(int index);
    void batchEditColumn(); // "批量修改当前所选列"
    void deleteRows();      // "删除当前指定所选行"
    void stopWork();        // the progress bar's "停止"
    void renewMarks();      // marks the preview rows again after an edit

protected:
    void reject() override;

private:
    bool openWorkbook();
    bool readChosenSheet(const QString &name, QStringList *names = nullptr);
    void showMapping();
    void buildPreview();
    void finish();
    void showSummary();
    void offerSkippedRows();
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
    QLabel *m_lblSummary;
    QComboBox *m_cbbExisting;
    QComboBox *m_cbbRepeated;
    QComboBox *m_cbbInvalid;
    QProgressBar *m_progress;
    QPushButton *m_btnStop;
    QPushButton *m_btnPrior;
    QPushButton *m_btnNext;
    QPushButton *m_btnCancel;
    QList<ImportMapping> m_mapping;
    QStringList m_missing;
    QString m_openedFile;
    ExistingCodes m_existing;   // the register's assets holding codes of the preview
    QSet<QString> m_lookedUp;   // the codes (folded) already asked for
    bool m_working = false;
    bool m_stop = false;
    ImportOutcome m_outcome;
};

} // namespace toreval
