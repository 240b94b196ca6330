// Printing a report on a printer. Apart from the engine because Qt's printing brings Qt Widgets,
// which the command-line tool does not link.
#include "reports/ReportEngine.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace toreval {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::ReportEngine", text);
}

} // namespace

bool ReportEngine::print(QPrinter &printer, QString *error)
{
    prepare();
    printer.setFullPage(true);
    printer.setPageLayout(m_report.page.pageLayout());
    if (!m_report.title.isEmpty())
        printer.setDocName(m_report.title);
    // What cannot be read must be known before the printer gets anything.
    if (!readsAllRows(error))
        return false;
    int first = 1, last = pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = qMax(1, printer.fromPage());
        last = qMin(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = tr("无法开始打印");
        return false;
    }
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        renderPage(painter, i - 1);
    }
    painter.end();
    // Rows that could be read a moment ago and no longer could (the connection broke).
    return !failOnReadError(error);
}

} // namespace toreval
