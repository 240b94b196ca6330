#pragma once
// A plain look at the pages of a report as they print with the bound data, page by page.

#include <QDialog>

class QLabel;
class QScrollArea;
class QSpinBox;

namespace toreval {

class ReportEngine;

class DesignPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    DesignPreviewDialog(ReportEngine &engine, const QString &caption, QWidget *parent = nullptr);

    int page() const { return m_page; }
    int pageCount() const { return m_pages; }
    void showPage(int page);

private:
    ReportEngine &m_engine;
    int m_page = 0;
    int m_pages = 1;
    QScrollArea *m_scroll;
    QLabel *m_image;
    QSpinBox *m_pageBox;
    QLabel *m_pageCountLabel;
};

} // namespace toreval
