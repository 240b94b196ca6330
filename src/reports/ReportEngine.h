#pragma once
// Fills a report template from named data sources, lays it out on pages and draws the pages
// onto a painter, a printer, a PDF file or images; exports the report's rows as CSV, XLSX or
// HTML.
//
// Typical use by a window:
//   ReportEngine engine;                       // reads DataSourceRegistry::global()
//   TemplateCatalog::load(engine, "frAssetNDzjtj"); // the user's copy, else the built-in one
//   engine.setText("MemoDate", "年  份：2024年");
//   DataSourceRegistry::global().bind("frxDM", rows);
//   engine.exportPdf(file);                    // or prepare() + renderPage() in a preview

#include "DataSource.h"
#include "ReportModel.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QStringList>

#include <memory>

class QPainter;
class QPrinter;

namespace toreval {

// A band as placed on a page by the layout.
struct ReportPlacedBand
{
    int bandIndex = -1;   // index into Report::bands
    QPointF position;     // mm from the sheet's top-left corner
    double width = 0;     // mm (a column's width for records across)
    DataSource *masterSource = nullptr;
    int masterRow = -1;
    DataSource *detailSource = nullptr;
    int detailRow = -1;
    int line = 0;         // LINE#
    // Rows the band's aggregates run over: a range of the layout's row sequence, or the
    // page's rows, or all rows.
    enum Scope { Range, Page, All };
    Scope scope = Range;
    int scopeBegin = 0;
    int scopeEnd = 0;
};

// A text as it comes out on a page (for tests, search in a preview, and checks).
struct ReportPageText
{
    int objectId = 0;
    QString objectName;
    QString bandName;
    QRectF rect; // mm on the sheet
    QString text;
};

class ReportEngine
{
public:
    enum class LoadResult {
        Loaded,
        Missing, // no such file: the report is empty, which is not an error
        Damaged, // the file could not be read: the report is empty and errorString() says why
    };

    explicit ReportEngine(DataSourceRegistry *registry = &DataSourceRegistry::global());
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    // <folder>/<name>.xml, where a name may also be written like "\Qr\frAssetZJtj.fr3"
    // (TemplateCatalog::pathIn; TemplateCatalog finds a template by its name).
    static QString templatePath(const QString &templateFolder, const QString &name);

    // Loads a template; texts set with setText() are forgotten. A missing or damaged file gives
    // an empty report without a file name.
    LoadResult loadTemplate(const QString &fileName);
    // Writes the report to a file and takes it as the report's file name.
    bool saveTemplate(const QString &fileName, QString *error = nullptr);
    QString fileName() const { return m_fileName; }
    // Names the file the report is saved to without reading or writing it (a template read
    // from the program's built-in copies is saved to the user's template folder).
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString errorString() const { return m_error; }

    const Report &report() const { return m_report; }
    void setReport(const Report &report); // keeps the file name
    void clear();                         // an empty report without a file name

    DataSourceRegistry *registry() const { return m_registry; }

    // Sets the printed text of every object with this name (case-insensitive) as plain text.
    // False when the report has no such object; nothing happens then.
    bool setText(const QString &objectName, const QString &value);
    // Sets several texts in order and stops at the first object the report lacks (the later
    // objects keep the template's text). Returns how many were set.
    int setTexts(const QList<QPair<QString, QString>> &texts);
    void clearTexts();

    // Run-time values of report variables; they override the template's values.
    void setVariable(const QString &name, const QString &value);
    QString variable(const QString &name) const;

    // The date and time [DATE] and [TIME] print; the moment of prepare() unless set.
    void setPrintTime(const QDateTime &when);

    // Lays the report out over the rows of its data sources. Outputs call it themselves.
    void prepare();
    bool isPrepared() const;
    int pageCount(); // prepares when needed; at least 1 (an empty report has one blank page)
    QList<ReportPlacedBand> pageBands(int page);
    QList<ReportPageText> pageTexts(int page);
    // Problems found while filling the report: unbound data sources, fields a source lacks,
    // unknown expressions or variables, data a barcode cannot encode. Each is listed once.
    QStringList problems() const { return m_problems; }
    // Why rows the report reads could not be read (DataSource::readError): such rows come out
    // empty, so the outputs below fail with this text instead of printing or saving them. Empty
    // while every read succeeded.
    QString readError() const;

    QSizeF pageSizeMm() const { return m_report.page.sheetSize(); }
    // Draws one page (0-based) with its top-left corner at the painter's origin, at the
    // resolution of the painter's device.
    void renderPage(QPainter &painter, int page);
    QImage renderPageImage(int page, int dpi = 150);
    // Writes every page as <baseName>_<n>.<suffix> in the given image format.
    bool exportImages(const QString &baseName, const char *format = "PNG", int dpi = 150, QString *error = nullptr);
    bool exportPdf(const QString &fileName, QString *error = nullptr);
    // Prints on the printer (its page range when one is set), with the template's paper.
    bool print(QPrinter &printer, QString *error = nullptr);

    // The rows the report walks: the data source of its first master band, else frxDM.
    std::shared_ptr<DataSource> exportSource() const;
    bool exportCsv(const QString &fileName, QString *error = nullptr);  // ';' between fields, UTF-8
    bool exportXlsx(const QString &fileName, QString *error = nullptr);
    bool exportHtml(const QString &fileName, QString *error = nullptr);

private:
    struct Prepared;
    void invalidate();
    void ensurePrepared();
    void addProblem(const QString &problem);
    // Reads every row of the report's sources once, before an output that cannot be taken back
    // (a print) starts; false with the reason when one could not be read.
    bool readsAllRows(QString *error);
    bool failOnReadError(QString *error) const;
    QString evaluate(const ReportObject &object, const ReportPlacedBand &placed, int page) const;
    QVariant rawValue(const ReportObject &object, const ReportPlacedBand &placed, int page) const;
    void drawObject(QPainter &painter, const ReportObject &object, const ReportPlacedBand &placed, int page,
                    double pxPerMm);

    DataSourceRegistry *m_registry;
    Report m_report;
    QString m_fileName;
    QString m_error;
    QHash<QString, QString> m_texts;     // lower-case object name -> text
    QHash<QString, QString> m_variables; // lower-case variable name -> value
    QDateTime m_printTime;
    QStringList m_problems;
    std::unique_ptr<Prepared> m_prepared;
};

} // namespace toreval
