#pragma once
// The report preview window: the pages of a report engine's report, drawn only when they come
// into sight (a report of many thousand rows opens at once), with zoom (fit width, fit page,
// percentages, Ctrl+wheel), page navigation (buttons, page number box, PgUp/PgDn, Ctrl+Home,
// Ctrl+End), find with the found texts highlighted, print through the printer dialog and save
// as PDF, PNG or JPEG pictures, CSV, XLSX or HTML.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace toreval {

class ReportEngine;

// The scrolling page area of the preview.
class ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum ZoomMode { FitWidth, FitPage, Fixed };

    explicit ReportPageView(ReportEngine &engine, QWidget *parent = nullptr);

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_current; } // 0-based
    void setPageCount(int count);
    void showPage(int page);                      // scrolls the page's top into sight
    void showRect(int page, const QRectF &mm);    // scrolls a place of a page into sight

    ZoomMode zoomMode() const { return m_mode; }
    double zoom() const; // 1.0: the real size on the screen
    void setZoom(ZoomMode mode, double factor = 1.0);

    // Rectangles (mm) drawn highlighted on a page; `current` is drawn stronger.
    void setHighlights(int page, const QList<QRectF> &rects, int current);
    int highlightPage() const { return m_highlightPage; }
    QList<QRectF> highlights() const { return m_highlights; }

    // Pages drawn so far (and held in the cache now): the preview draws only what is seen.
    int pagesRendered() const { return m_rendered; }
    int pagesCached() const { return int(m_cache.size()); }
    void clearCache();

signals:
    void currentPageChanged(int page);
    void zoomChanged();
    void zoomStep(int steps); // Ctrl+wheel
    // Rows of a page drawn just now could not be read (they show empty); once per view.
    void readFailed(const QString &error);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSizeF pageSizePx() const;
    int pageTop(int page) const;
    void updateScrollBars();
    void updateCurrentPage();
    QImage pageImage(int page);

    ReportEngine &m_engine;
    int m_pageCount = 1;
    int m_current = 0;
    ZoomMode m_mode = FitWidth;
    double m_factor = 1.0;
    QHash<int, QImage> m_cache;
    QList<int> m_cacheOrder;
    double m_cacheZoom = 0;
    int m_rendered = 0;
    int m_highlightPage = -1;
    QList<QRectF> m_highlights;
    int m_highlightCurrent = -1;
    bool m_readFailed = false;
};

class TfrmReportPreview : public QDialog
{
    Q_OBJECT
public:
    TfrmReportPreview(ReportEngine &engine, const QString &caption, QWidget *parent = nullptr);

    ReportPageView *pageView() const { return m_view; }
    ReportEngine &engine() const { return m_engine; }
    int pageCount() const;
    int currentPage() const; // 0-based
    QString statusText() const;

    // Searches the page texts forward from the place after the last hit (wrapping round);
    // false when the text occurs nowhere.
    bool findNext(const QString &text);

    // Writes the report; the kind follows the suffix (pdf, png, jpg/jpeg, csv, xlsx, html/htm).
    // Pictures are written one file per page: <name>_<n>.<suffix>.
    bool saveTo(const QString &fileName, QString *error = nullptr);

public slots:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void printReport();          // the printer dialog, then print
    void saveAs(const QString &suffix); // asks for the file name, then saveTo

private:
    void buildUi();
    void updatePageControls();
    void updateZoomBox();
    void applyZoomText(const QString &text);
    void zoomBy(int steps);
    void onFindTextChanged();

    ReportEngine &m_engine;
    QToolBar *m_toolBar;
    QAction *actPrint;
    QToolButton *btnSave;
    QAction *actFirst;
    QAction *actPrior;
    QAction *actNext;
    QAction *actLast;
    QAction *actZoomIn;
    QAction *actZoomOut;
    QAction *actClose;
    QSpinBox *spnPage;
    QLabel *lblPages;
    QComboBox *cbbZoom;
    QLineEdit *edtFind;
    QAction *actFind;
    ReportPageView *m_view;
    QLabel *lblStatus;

    QString m_findText;
    int m_findPage = -1;
    int m_findIndex = -1;
};

} // namespace toreval
