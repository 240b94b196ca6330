/*
 * Picks the printer and page range for the report preview, either through the modal Qt print
 * dialog or through a scripted replacement that tests install. instance() returns the installed
 * service while one is set, else a function-local real one.
 */
#include "ui/reports/PrintDialogService.h"

#include <QPrintDialog>
#include <QPrinter>

namespace toreval {

namespace {

std::shared_ptr<PrintDialogService> &slot()
{
    static std::shared_ptr<PrintDialogService> service;
    return service;
}

} // namespace

bool PrintDialogService::choosePrinter(QWidget *parent, QPrinter &printer, int pageCount)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QObject::tr("打印"));
    // The range runs from page 1 to the page count, at least 1, so an empty report still gets a
    // valid range.
    dialog.setMinMax(1, qMax(1, pageCount));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

PrintDialogService &PrintDialogService::instance()
{
    static PrintDialogService real;
    return slot() ? *slot() : real;
}

void PrintDialogService::install(std::shared_ptr<PrintDialogService> service)
{
    slot() = std::move(service);
}

bool ScriptedPrintDialogService::choosePrinter(QWidget *, QPrinter &printer, int)
{
    ++calls;
    // An empty queue answers cancel, so an unscripted call never prints.
    const bool accept = answers.isEmpty() ? false : answers.takeFirst();
    if (accept && !outputPdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputPdf);
    }
    if (accept && fromPage > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(fromPage, toPage > 0 ? toPage : fromPage);
    }
    return accept;
}

} // namespace toreval
