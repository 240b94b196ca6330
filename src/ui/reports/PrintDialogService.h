#pragma once
// The printer dialog of the report preview, behind a service that tests replace with a
// scripted one, so that no test blocks on a modal box.
#include <QList>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace toreval {

class PrintDialogService
{
public:
    virtual ~PrintDialogService() = default;
    // Lets the user choose the printer and the pages; false when cancelled.
    virtual bool choosePrinter(QWidget *parent, QPrinter &printer, int pageCount);

    static PrintDialogService &instance();
    // Replaces the service (tests); null restores the real one.
    static void install(std::shared_ptr<PrintDialogService> service);
};

// For tests: answers from a queue (default: cancel) and, when `outputPdf` is set, sends an
// accepted print job to that PDF file.
class ScriptedPrintDialogService : public PrintDialogService
{
public:
    bool choosePrinter(QWidget *parent, QPrinter &printer, int pageCount) override;

    int calls = 0;
    QList<bool> answers;
    QString outputPdf;
    int fromPage = 0; // 1-based page range of an accepted job; 0: all pages
    int toPage = 0;
};

} // namespace toreval
