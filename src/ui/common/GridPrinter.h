#pragma once
// Prints a data grid: the title lines, the shown columns fitted to the page
// width (two-row titles and row colours as on screen), every row of the grid's
// statement read in pages, the footer row, and a page header (left) and page
// footer (right) text. Renders onto any paged device, so a PDF can be made
// without a dialog; preview() opens the print preview.
#include <QCoreApplication>
#include <QDate>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace toreval {

class DataGrid;

class GridPrinter
{
    Q_DECLARE_TR_FUNCTIONS(GridPrinter)
public:
    explicit GridPrinter(const DataGrid *grid);

    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    // 0: rows grow to fit their text; 1 (and any other value): one line per
    // row, columns in proportion to their widths. Both fit the page width and
    // print the row colours.
    void setOption(int option) { m_option = option; }
    int option() const { return m_option; }
    void setHeaderText(const QString &text) { m_header = text; }
    void setFooterText(const QString &text) { m_footer = text; }
    void setPrintDate(const QDate &date) { m_date = date; }

    // Left part of the page header ("" when blank).
    QString pageHeaderText() const;
    // Right part of the page footer: "date" becomes "打印日期：" + yyyy年MM月dd日.
    QString pageFooterText() const;
    static QString footerTextFor(const QString &footer, const QDate &date);

    // Renders all pages; the number of pages, or -1 (with *error) on failure.
    int render(QPagedPaintDevice *device, QString *error = nullptr) const;
    bool renderToPdf(const QString &file, QString *error = nullptr) const;
    // Page size, orientation (landscape for wide grids) and margins.
    void setUpPrinter(QPrinter *printer) const;

    // Opens the print preview, from which the user prints or saves a PDF.
    void preview(QWidget *parent = nullptr);

    // Tests replace the preview dialog with a handler (null restores it).
    using PreviewHandler = std::function<void(GridPrinter &)>;
    static void setPreviewHandler(PreviewHandler handler);

private:
    bool landscape() const;

    const DataGrid *m_grid;
    QString m_title;
    int m_option = 1;
    QString m_header;
    QString m_footer;
    QDate m_date = QDate::currentDate();
};

} // namespace toreval
