#pragma once
// The frame every statistics and query window stands on: the toolbar (查询, 首项, 前项, 后项,
// 末项, 打印, 设置, 导出, 退出) with its keys, the filter panel, the data grid with its layout,
// pop-up menu and title-click sorting, and the status bar. A window derived from it adds its
// filter controls with the add...() helpers, sets its grid columns, calls finishSetup() at the
// end of its constructor and implements runQuery().
//
// Template reports (the preview of "打印" and the designer of "设置") are handed to the report
// handler installed with setReportHandler(); without one the user is told that they are not
// available.
#include "core/AssetFilter.h"
#include "ui/common/GridColumn.h"

#include "ui/common/ListWindow.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QVariantList>

#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace toreval {

class ListToolBar;

class DataGrid;

class TfrmStatFrame : public ListWindow
{
    Q_OBJECT
public:
    // What a window asks of the report engine.
    struct ReportRequest
    {
        enum Mode { Preview, Design };
        Mode mode = Preview;
        QString templateName;                   // "frAssetZJtj": the file <Qr>/frAssetZJtj.xml
        QList<QPair<QString, QString>> texts;   // text objects to set, in order
        DataGrid *data = nullptr;               // the rows bound to the data source frxDM
        QWidget *window = nullptr;              // parent of the preview or designer
    };
    using ReportHandler = std::function<void(const ReportRequest &)>;
    // Installs the report engine's preview and designer (null removes it).
    static void setReportHandler(ReportHandler handler);
    static bool hasReportHandler();
    // Hands a request to the installed handler (the user is told when there is none).
    static void requestReport(const ReportRequest &request);

    // The category picker of the category button; by default the category tree in picking
    // mode. Tests replace it (null restores the default).
    using CategoryPicker = std::function<QString(QWidget *parent, const QString &current)>;
    static void setCategoryPicker(CategoryPicker picker);


public slots:
    void tbQueryClick(); // "查询" and Ctrl+Q
    virtual void tbPrintClick(); // template preview of reportTemplate(), not while empty
    virtual void tbSetClick();   // template designer of reportTemplate()
    void tbExpertClick();        // spreadsheet export under exportSheetName()
    void btnTypeClick();         // category picker for the category box

protected:
    TfrmStatFrame(const QString &caption, const QString &layoutKey, QWidget *parent = nullptr);

    // ---- filter controls, laid out in the filter panel in the order they are added
    // A month or year picker with up/down arrows, set to the 28th day of the current month.
    QDateEdit *addDatePicker(const QString &label, const QString &displayFormat);
    // The department box cbbUseDept (filled in finishSetup by the operator's scope).
    QComboBox *addDeptBox(const QString &label);
    QLineEdit *addTextBox(const char *name, const QString &label);
    // The category box edttype with its button btnType.
    QLineEdit *addCategoryBox(const QString &label);
    // Applies the stored layout, fills the department box, disables the query-dependent buttons
    // and sets the publisher panel. Call it at the end of the derived constructor.
    void finishSetup();

    // ---- the window's own parts
    // Runs the window's computation and opens the grid; false when it failed (the grid is then
    // closed and the user has been told).
    virtual bool runQuery() = 0;
    virtual QString reportTemplate() const { return QString(); }
    virtual QList<QPair<QString, QString>> reportTexts() const { return {}; }
    virtual QString exportSheetName() const { return windowTitle(); }

    // The display filters of the department, category and code boxes that the window has, as
    // "And ... Like ? escape '\' " conditions with bound values: departments beginning with the
    // department box's text as typed, categories whose path contains the category box's text
    // as typed, codes containing the code box's trimmed text; a box blank after trimming adds
    // nothing. % and _ in the texts are matched literally.
    AssetFilter displayFilter() const;
    // Opens the grid on a statement (OpenQuery of the data module).
    bool openDisplay(const QString &workTable);
    // Hands a template report to the report handler.
    void runTemplateReport(ReportRequest::Mode mode);
    // The toolbar button of an action (for a drop-down menu on 打印).
    QToolButton *toolButton(QAction *action) const;


    QDateEdit *dtpDate = nullptr;
    QComboBox *cbbUseDept = nullptr;
    QLineEdit *edtCode = nullptr;
    QLineEdit *edttype = nullptr;
    QToolButton *btnType = nullptr;

private:
    void addFilter(const QString &label, QWidget *control, QWidget *extra = nullptr);
    void fillDeptBox();

    QHBoxLayout *m_filterLayout;
};

} // namespace toreval
