/*
 * Lays out a report template into pages and draws them to a painter, to page images or to a PDF,
 * reading rows from data sources found in a registry. A template comes from loadTemplate or
 * setReport, and setText, setVariable and setPrintTime adjust it; each of these drops the current
 * layout. Any call that needs pages runs prepare(), which compiles every object's text, groups the
 * bands into sections around master bands and places them page by page. Placing also records each
 * printed data row, in order, in a list of emissions. Each placed band, and each page, keeps a
 * range of that list, and aggregates read their rows from it. The layout is rebuilt whenever the
 * registry's generation changes, and the exports discard their output when a data source reports a
 * read error.
 */
#include "ReportEngine.h"

#include "ReportBarcode.h"
#include "ReportExpression.h"
#include "ReportXml.h"
#include "TemplateCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <limits>

namespace toreval {

namespace {

// Tolerance when comparing a band's bottom with the page limit, so a band whose height adds up to
// the limit up to rounding still counts as fitting.
constexpr double kEpsilon = 1e-6;          // mm
// Padding applied only horizontally, inside the rectangle passed to drawText.
constexpr double kTextPadding = 0.5;       // mm inside a text's frame, left and right

// Looks translations up under the fixed context "toreval::ReportEngine", which these free
// functions and the class members share.
QString tr(const char *text)
{
    return QCoreApplication::translate("toreval::ReportEngine", text);
}

// One data row as printed, in layout order. Page ranges and band scopes are index ranges into the
// list of these, and aggregates and COUNT() walk them.
struct Emission
{
    DataSource *source;
    int row;
};

// A segment of a text with its data source and field looked up.
struct Compiled
{
    TextSegment::Kind kind = TextSegment::Literal;
    TextSegment::Function function = TextSegment::Sum;
    QString text;
    // Null for literals and for COUNT(). When a source or field lookup fails, the whole segment is
    // reset to an empty literal instead, so it prints nothing.
    DataSource *source = nullptr;
    int field = -1;
};

// How the bands of a report work together around one master band.
struct Section
{
    // Indexes into the report's bands; -1 when the detail has no header or no footer.
    struct Detail
    {
        int header = -1;
        int data = -1;
        int footer = -1;
    };
    // Index of the MasterData band that drives the section's rows.
    int master = -1;
    QList<int> groupHeaders; // outer to inner
    // Each footer pairs with the innermost header that has no footer yet. For headers a, b and
    // then footers F1, F2, F1 goes to b and F2 to a.
    QList<int> groupFooters; // one per group header, -1 when the group has none
    QList<Detail> details;
};

// Key text under which rows of a master and a detail source are matched: numbers compare by
// value (5, 5.0 and "5" are one key), everything else by its text.
QString keyText(const QVariant &v)
{
    // Invalid and null values all give the empty key, so they match one another and any value
    // whose text is empty.
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // Printed with 17 significant digits, so distinct doubles keep distinct keys. Int 5 and
        // double 5.0 both give "5".
        return QString::number(v.toDouble(), 'g', 17);
    default:
        break;
    }
    // Text is trimmed and, when it parses as a number, normalised the same way, so " 5 " also
    // gives "5". Text that is not a number, such as "A-01", stays as it is.
    const QString text = v.toString().trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? QString::number(d, 'g', 17) : text;
}

} // namespace

// Everything prepare() builds for one template, its texts and variables, and one registry
// generation. invalidate() discards it.
struct ReportEngine::Prepared
{
    // isPrepared() compares this with the registry's current generation, so rebinding a source
    // forces a new layout.
    quint64 generation = 0;
    // The raw DataSource pointers in emissions, compiled texts and placed bands stay valid only
    // while these shared pointers are held.
    QList<std::shared_ptr<DataSource>> held; // keeps the sources alive while pages are shown
    QList<QList<ReportPlacedBand>> pages;
    // Half-open [first, second) ranges of emissions. closePage sets second when the page is
    // closed.
    QList<QPair<int, int>> pageRanges; // rows (emission indexes) placed on each page
    QList<Emission> emissions;
    // Sources that some master or detail band iterates. Aggregates over any other source take all
    // of its rows, whatever the band's scope.
    QSet<const DataSource *> walked;
    // Source of the first section whose master band names one. Null when none does or when that
    // name is unbound.
    DataSource *firstMaster = nullptr;
    // Keyed by object id. Line and Rect objects have no entry.
    QHash<int, QList<Compiled>> texts; // object id -> compiled text
    QHash<int, QFont> fonts;
    // Keyed by resolved path. Failed loads are stored as null images, so a bad path is reported
    // once and not read again.
    QHash<QString, QImage> images;
    // Fixed at layout, so every Date and Time segment on every page shows the same moment.
    QDateTime printTime;
};

// ---------------------------------------------------------------------------------------------
// Construction, templates, texts

ReportEngine::ReportEngine(DataSourceRegistry *registry)
    : m_registry(registry ? registry : &DataSourceRegistry::global())
{
}

// Defined here, where Prepared is complete, because the unique_ptr in m_prepared needs the full
// type to delete it.
ReportEngine::~ReportEngine() = default;

QString ReportEngine::templatePath(const QString &templateFolder, const QString &name)
{
    // Resolution of a template name within the folder is left entirely to TemplateCatalog.
    return TemplateCatalog::pathIn(templateFolder, name);
}

// Set texts, the last error and any layout are dropped before loading, while variables set through
// setVariable are kept. On a missing or unreadable file the report and file name are emptied, so
// nothing of the previous template remains.
ReportEngine::LoadResult ReportEngine::loadTemplate(const QString &fileName)
{
    m_texts.clear();
    m_error.clear();
    invalidate();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) {
        m_report = Report();
        m_fileName.clear();
        return LoadResult::Missing;
    }
    Report loaded;
    QString error;
    if (!ReportXml::readFile(fileName, &loaded, &error)) {
        m_report = Report();
        m_fileName.clear();
        // Keeps the reader's message for the caller of a Damaged result.
        m_error = error;
        return LoadResult::Damaged;
    }
    m_report = std::move(loaded);
    m_fileName = fileName;
    return LoadResult::Loaded;
}

bool ReportEngine::saveTemplate(const QString &fileName, QString *error)
{
    if (!ReportXml::writeFile(fileName, m_report, error))
        return false;
    // Only a successful write changes the file name, which drawObject uses to resolve relative
    // picture paths.
    m_fileName = fileName;
    return true;
}

void ReportEngine::setReport(const Report &report)
{
    m_report = report;
    // Object ids are the keys of the compiled texts and fonts, so they are assigned before any
    // layout.
    m_report.assignIds();
    invalidate();
}

void ReportEngine::clear()
{
    m_report = Report();
    m_fileName.clear();
    m_error.clear();
    m_texts.clear();
    invalidate();
}

// Fails for an empty name or one no object has. Names are stored lowercased, and prepare looks
// objects up the same way, so matching ignores case. The value is printed literally, with no
// expressions.
bool ReportEngine::setText(const QString &objectName, const QString &value)
{
    if (objectName.isEmpty() || !m_report.objectNamed(objectName))
        return false;
    m_texts.insert(objectName.toLower(), value);
    invalidate();
    return true;
}

// Stops at the first pair that fails. The return value is the count set, which is also the index
// of the failing pair, and earlier pairs stay set.
int ReportEngine::setTexts(const QList<QPair<QString, QString>> &texts)
{
    int set = 0;
    for (const auto &[name, value] : texts) {
        if (!setText(name, value))
            break;
        ++set;
    }
    return set;
}

void ReportEngine::clearTexts()
{
    m_texts.clear();
    invalidate();
}

// Stored lowercased. A value set here overrides the template's variable of the same name, case
// ignored.
void ReportEngine::setVariable(const QString &name, const QString &value)
{
    m_variables.insert(name.toLower(), value);
    invalidate();
}

QString ReportEngine::variable(const QString &name) const
{
    // Engine-set values are looked up first; otherwise the report's own value is returned.
    const auto found = m_variables.constFind(name.toLower());
    if (found != m_variables.constEnd())
        return found.value();
    return m_report.variable(name);
}

void ReportEngine::setPrintTime(const QDateTime &when)
{
    m_printTime = when;
    invalidate();
}

void ReportEngine::invalidate()
{
    // Any later call that needs pages runs prepare() again.
    m_prepared.reset();
}

bool ReportEngine::isPrepared() const
{
    // Also false when the registry's generation has moved on since the layout, so pages never show
    // a stale binding.
    return m_prepared && m_prepared->generation == m_registry->generation();
}

void ReportEngine::ensurePrepared()
{
    if (!isPrepared())
        prepare();
}

// Keeps each message once, in first-seen order. Messages are cleared by prepare(), but drawing can
// add more afterwards, for pictures or barcodes.
void ReportEngine::addProblem(const QString &problem)
{
    if (!m_problems.contains(problem))
        m_problems.append(problem);
}

QString ReportEngine::readError() const
{
    // Held sources are checked in the order the template first named them, and the first non-empty
    // error wins.
    if (m_prepared) {
        for (const std::shared_ptr<DataSource> &source : m_prepared->held) {
            const QString error = source->readError();
            if (!error.isEmpty())
                return error;
        }
    }
    // Falls back to the error of the source exportSource() returns, if there is one.
    const std::shared_ptr<DataSource> rows = exportSource();
    return rows ? rows->readError() : QString();
}

bool ReportEngine::failOnReadError(QString *error) const
{
    // An empty reason means no failure, and *error is left untouched.
    const QString reason = readError();
    if (reason.isEmpty())
        return false;
    if (error)
        *error = tr("读取报表数据失败：%1").arg(reason);
    return true;
}

// Reads column 0 of every row of every held source, stopping a source at its first error. A
// failing row therefore shows in readError() before anything is written.
bool ReportEngine::readsAllRows(QString *error)
{
    ensurePrepared();
    for (const std::shared_ptr<DataSource> &source : m_prepared->held) {
        const int rows = source->rowCount();
        for (int row = 0; row < rows && source->readError().isEmpty(); ++row)
            source->value(row, 0);
    }
    return !failOnReadError(error);
}

int ReportEngine::pageCount()
{
    ensurePrepared();
    // Goes through ensurePrepared, so this may lay the report out first.
    return int(m_prepared->pages.size());
}

QList<ReportPlacedBand> ReportEngine::pageBands(int page)
{
    ensurePrepared();
    // An out-of-range page gives an empty list.
    return m_prepared->pages.value(page);
}

// ---------------------------------------------------------------------------------------------
// Layout

void ReportEngine::prepare()
{
    // Problems describe this layout, so earlier ones are dropped; drawing may add more later.
    m_problems.clear();
    m_prepared = std::make_unique<Prepared>();
    Prepared &p = *m_prepared;
    p.generation = m_registry->generation();
    // A time set with setPrintTime wins; otherwise the time of this layout.
    p.printTime = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();

    const Report &r = m_report;
    // The printable area in millimetres. Every y position and page limit below is measured on the
    // page in millimetres.
    const QRectF area = r.page.printableRect();

    // Data sources the template names.
    const auto sourceNamed = [&](const QString &name) -> DataSource * {
        // An empty name yields null without a problem. An unbound name yields null and a problem.
        // A bound source is held once, however many segments or bands name it.
        if (name.isEmpty())
            return nullptr;
        std::shared_ptr<DataSource> s = m_registry->source(name);
        if (!s) {
            addProblem(tr("数据源“%1”没有绑定数据").arg(name));
            return nullptr;
        }
        if (!p.held.contains(s))
            p.held.append(s);
        return s.get();
    };

    // Compile every object's text once.
    const auto compile = [&](const QString &text, bool expressions) {
        QList<Compiled> out;
        // A text that does not allow expressions becomes one literal segment, brackets and all.
        if (!expressions) {
            out.append(Compiled{TextSegment::Literal, TextSegment::Sum, text, nullptr, -1});
            return out;
        }
        for (const TextSegment &seg : parseReportText(text)) {
            Compiled c;
            c.kind = seg.kind;
            c.function = seg.function;
            c.text = seg.text;
            switch (seg.kind) {
            case TextSegment::Field:
            case TextSegment::Aggregate:
                // An aggregate with no source is COUNT(). It keeps a null source, and evaluate
                // counts the rows of the band's scope.
                if (seg.kind == TextSegment::Aggregate && seg.source.isEmpty())
                    break; // COUNT()
                c.source = sourceNamed(seg.source);
                if (!c.source) {
                    // A missing source leaves an empty literal, so the segment prints nothing;
                    // sourceNamed has already added the problem.
                    c = Compiled{};
                    break;
                }
                c.field = c.source->fieldIndex(seg.field);
                if (c.field < 0) {
                    addProblem(tr("数据源“%1”中没有字段“%2”").arg(seg.source, seg.field));
                    c = Compiled{};
                }
                break;
            case TextSegment::Variable: {
                // A variable is known when it was set on the engine or is declared in the report,
                // with case ignored either way.
                bool known = m_variables.contains(seg.text.toLower());
                for (const ReportVariable &v : r.variables)
                    known = known || v.name.compare(seg.text, Qt::CaseInsensitive) == 0;
                if (!known) {
                    addProblem(tr("报表中没有变量“%1”").arg(seg.text));
                    c = Compiled{};
                } else {
                    // Substituted now as a literal, which is why setVariable must invalidate the
                    // layout.
                    c.text = variable(seg.text);
                    c.kind = TextSegment::Literal;
                }
                break;
            }
            case TextSegment::Invalid:
                // Unrecognised expressions are printed back in brackets, so the mistake shows on
                // the page.
                addProblem(tr("无法识别的表达式“[%1]”").arg(seg.text));
                c.kind = TextSegment::Literal;
                c.text = QLatin1Char('[') + seg.text + QLatin1Char(']');
                break;
            default:
                break;
            }
            out.append(c);
        }
        return out;
    };

    for (const ReportBand &band : r.bands) {
        for (const ReportObject &o : band.objects) {
            // Only lines and rectangles are skipped; every other object gets a compiled text and a
            // font.
            if (o.kind == ReportObject::Line || o.kind == ReportObject::Rect)
                continue;
            const auto set = m_texts.constFind(o.name.toLower());
            // A text set through setText wins over the template's text and is compiled as a
            // literal.
            if (!o.name.isEmpty() && set != m_texts.constEnd())
                p.texts.insert(o.id, compile(set.value(), false));
            else
                p.texts.insert(o.id, compile(o.text, o.allowExpressions));
            QFont font(o.font.family);
            // Non-positive point sizes fall back to 10.
            font.setPointSizeF(o.font.pointSize > 0 ? o.font.pointSize : 10);
            font.setBold(o.font.bold);
            font.setItalic(o.font.italic);
            font.setUnderline(o.font.underline);
            p.fonts.insert(o.id, font);
        }
    }

    // Sort the bands into the fixed ones and the sections around master bands.
    QList<int> titles, pageHeaders, columnHeaders, summaries, pageFooters;
    QList<Section> sections;
    QList<int> pendingGroups;
    int pendingDetailHeader = -1;
    bool inSection = false;
    // Bands are read in template order. Fixed bands are collected by kind. Group headers wait for
    // the next master, and detail and group footer bands attach to the last section.
    for (int i = 0; i < r.bands.size(); ++i) {
        const ReportBand &b = r.bands.at(i);
        switch (b.kind) {
        case ReportBand::ReportTitle:
            titles << i;
            break;
        case ReportBand::PageHeader:
            pageHeaders << i;
            break;
        case ReportBand::ColumnHeader:
            columnHeaders << i;
            break;
        case ReportBand::Summary:
            summaries << i;
            break;
        case ReportBand::PageFooter:
            pageFooters << i;
            break;
        case ReportBand::GroupHeader:
            // Ends the current section, so detail bands between a group header and its master band
            // attach to no master and are ignored.
            inSection = false;
            pendingGroups << i;
            break;
        case ReportBand::MasterData: {
            Section s;
            s.master = i;
            s.groupHeaders = pendingGroups;
            s.groupFooters = QList<int>(pendingGroups.size(), -1);
            pendingGroups.clear();
            // A detail header seen before this master band is not carried into its details.
            pendingDetailHeader = -1;
            sections << s;
            inSection = true;
            break;
        }
        case ReportBand::DetailHeader:
            if (inSection)
                pendingDetailHeader = i;
            break;
        case ReportBand::DetailData:
            if (inSection) {
                sections.last().details << Section::Detail{pendingDetailHeader, i, -1};
                pendingDetailHeader = -1;
            }
            break;
        case ReportBand::DetailFooter:
            // Only the first detail footer after a detail data band is used; later ones are
            // ignored.
            if (inSection && !sections.last().details.isEmpty() && sections.last().details.last().footer < 0)
                sections.last().details.last().footer = i;
            break;
        case ReportBand::GroupFooter:
            // A group footer before any master band is ignored without a problem.
            if (!sections.isEmpty()) {
                Section &s = sections.last();
                bool paired = false;
                for (qsizetype g = s.groupFooters.size() - 1; g >= 0 && !paired; --g) {
                    if (s.groupFooters.at(g) < 0) {
                        s.groupFooters[g] = i;
                        paired = true;
                    }
                }
                if (!paired)
                    addProblem(tr("带区“%1”没有对应的分组头").arg(b.name));
            }
            break;
        }
    }
    // Group headers after the last master band form no section and are never printed.
    if (!pendingGroups.isEmpty())
        addProblem(tr("分组头后面没有主数据带"));

    // Page state.
    QList<QList<ReportPlacedBand>> &pages = p.pages;
    // y is the next free position on the page. limit is the bottom of the area less this page's
    // footers.
    double y = area.top();
    double limit = area.bottom();
    bool pageHasContent = false;
    int columnIndex = 0;
    double columnLineY = 0;

    // Returns (page, index) rather than a reference, because later appends may reallocate the
    // lists. Callers use the pair to patch scopeEnd once later rows are known.
    const auto placeAt = [&](int bandIndex, ReportPlacedBand placed, double atY, double x, double width) {
        placed.bandIndex = bandIndex;
        placed.position = QPointF(x, atY);
        placed.width = width;
        pages.last().append(placed);
        return QPair<int, int>(int(pages.size() - 1), int(pages.last().size() - 1));
    };

    const auto closePage = [&] {
        const int index = int(pages.size() - 1);
        // Closes this page's emission range at the rows placed so far.
        p.pageRanges[index].second = int(p.emissions.size());
        const bool first = index == 0;
        double total = 0;
        for (int f : pageFooters) {
            if (!first || r.bands.at(f).printOnFirstPage)
                total += r.bands.at(f).height;
        }
        // Footers are stacked up from the bottom of the area. With a bottom of 287 and footers of
        // 10 and 5, they start at 272 and 282. Footers not printed on the first page are skipped
        // there, both in the total and in placing.
        double fy = area.bottom() - total;
        for (int f : pageFooters) {
            if (first && !r.bands.at(f).printOnFirstPage)
                continue;
            ReportPlacedBand placed;
            placed.scope = ReportPlacedBand::Page;
            placeAt(f, placed, fy, area.left(), area.width());
            fy += r.bands.at(f).height;
        }
    };

    const auto placeFixed = [&](int bandIndex, ReportPlacedBand::Scope scope) {
        ReportPlacedBand placed;
        placed.scope = scope;
        // All-scope bands, here the report title, read row 0 of the first master and aggregate
        // over the whole report.
        if (scope == ReportPlacedBand::All) {
            placed.masterSource = p.firstMaster;
            placed.masterRow = 0;
        }
        placeAt(bandIndex, placed, y, area.left(), area.width());
        // Fixed bands do not call room(), so they never break a page themselves.
        y += r.bands.at(bandIndex).height;
    };

    const auto newPage = [&] {
        if (!pages.isEmpty())
            closePage();
        pages.append(QList<ReportPlacedBand>());
        // The new page's emission range starts empty at the current count.
        p.pageRanges.append(QPair<int, int>(int(p.emissions.size()), int(p.emissions.size())));
        const bool first = pages.size() == 1;
        y = area.top();
        limit = area.bottom();
        // Footers are reserved before any content, so body bands stop above them.
        for (int f : pageFooters) {
            if (!first || r.bands.at(f).printOnFirstPage)
                limit -= r.bands.at(f).height;
        }
        // Titles go only on the first page, page headers as their printOnFirstPage allows, and
        // column headers on every page.
        if (first) {
            for (int t : titles)
                placeFixed(t, ReportPlacedBand::All);
        }
        for (int h : pageHeaders) {
            if (!first || r.bands.at(h).printOnFirstPage)
                placeFixed(h, ReportPlacedBand::Page);
        }
        for (int c : columnHeaders)
            placeFixed(c, ReportPlacedBand::Page);
        // Only body bands set pageHasContent; titles and headers placed here do not.
        pageHasContent = false;
        // A fresh page starts multi-column rows in the left column.
        columnIndex = 0;
    };

    // Starts a new page when a band of height h (with what must stay with it) does not fit
    // below the page's content. A band taller than an empty page is placed all the same.
    const auto room = [&](double h) {
        // With a limit of 270, y at 260 and h of 15, 275 exceeds 270, so a new page starts. On an
        // empty page nothing breaks, so an oversized band cannot trigger endless page breaks.
        if (y + h > limit + kEpsilon && pageHasContent)
            newPage();
        pageHasContent = true;
    };

    // The first master source, for page headers and footers and the report title.
    for (const Section &s : sections) {
        // The first section whose master names a source decides, even when that name is unbound,
        // which leaves firstMaster null.
        const ReportBand &m = r.bands.at(s.master);
        if (!m.dataSource.isEmpty()) {
            p.firstMaster = sourceNamed(m.dataSource);
            break;
        }
    }

    // The first page is opened before any section, so the title and headers come first.
    newPage();

    for (const Section &s : sections) {
        const ReportBand &master = r.bands.at(s.master);
        DataSource *source = master.dataSource.isEmpty() ? nullptr : sourceNamed(master.dataSource);
        if (source)
            p.walked.insert(source);
        // A master band without a source prints rowCount rows (negative counts as 0). A named but
        // unbound source prints none.
        const int rows = master.dataSource.isEmpty() ? qMax(0, master.rowCount) : (source ? source->rowCount() : 0);
        const int columns = qMax(1, master.columns);
        // With no width set, columns share the width less the gaps. For 190 mm, 3 columns and a 5
        // mm gap, each is (190 − 10) / 3 = 60 mm.
        const double columnWidth = master.columnWidth > 0
            ? master.columnWidth
            : (area.width() - (columns - 1) * master.columnGap) / columns;
        if (columns > 1 && !s.details.isEmpty())
            addProblem(tr("多列的数据带“%1”不打印明细").arg(master.name));

        // Group keys.
        const int groupCount = int(s.groupHeaders.size());
        QList<QList<Compiled>> conditions;
        for (int g : s.groupHeaders) {
            QString condition = r.bands.at(g).condition.trimmed();
            if (condition.isEmpty())
                addProblem(tr("分组头“%1”没有分组条件").arg(r.bands.at(g).name));
            // A bare condition such as dept is wrapped to [dept]. An empty one compiles to
            // nothing, so its key is always empty and the group opens only at row 0.
            if (!condition.startsWith(QLatin1Char('[')))
                condition = QLatin1Char('[') + condition + QLatin1Char(']');
            conditions << (condition == QLatin1String("[]") ? QList<Compiled>() : compile(condition, true));
        }
        // Concatenates literals and key texts of fields; other segment kinds add nothing. Fields
        // of the section's own source use the row being placed, and any other source uses its
        // current row.
        const auto groupKey = [&](int g, int row) {
            QString key;
            for (const Compiled &c : conditions.at(g)) {
                if (c.kind == TextSegment::Literal)
                    key += c.text;
                else if (c.kind == TextSegment::Field && c.source)
                    key += keyText(c.source->value(c.source == source ? row : c.source->currentRow(), c.field));
            }
            return key;
        };

        // Detail indexes: rows of each detail source by key.
        struct DetailIndex
        {
            DataSource *source = nullptr;
            int masterField = -1;
            bool linked = false;
            QHash<QString, QList<int>> rows;
        };
        QList<DetailIndex> detailIndexes;
        for (const Section::Detail &d : s.details) {
            const ReportBand &db = r.bands.at(d.data);
            DetailIndex index;
            index.source = sourceNamed(db.dataSource);
            if (db.dataSource.isEmpty())
                addProblem(tr("明细数据带“%1”没有数据源").arg(db.name));
            if (index.source) {
                p.walked.insert(index.source);
                // A detail is linked when either key is named. If either field is missing, no
                // detail rows match: masterField stays -1, or the index stays empty.
                index.linked = !db.masterKey.isEmpty() || !db.detailKey.isEmpty();
                if (index.linked) {
                    index.masterField = source ? source->fieldIndex(db.masterKey) : -1;
                    const int detailField = index.source->fieldIndex(db.detailKey);
                    if (index.masterField < 0)
                        addProblem(tr("主数据源中没有关联字段“%1”").arg(db.masterKey));
                    if (detailField < 0)
                        addProblem(tr("数据源“%1”中没有关联字段“%2”").arg(db.dataSource, db.detailKey));
                    if (detailField >= 0) {
                        // Built once per section, so each master row finds its detail rows by a
                        // hash lookup.
                        for (int row = 0; row < index.source->rowCount(); ++row)
                            index.rows[keyText(index.source->value(row, detailField))].append(row);
                    }
                }
            }
            detailIndexes << index;
        }

        QList<QString> openKeys(groupCount);
        QList<int> groupStartRow(groupCount, 0);
        QList<int> groupStartEmission(groupCount, 0);
        QList<QPair<int, int>> groupHeaderAt(groupCount, QPair<int, int>(-1, -1));
        // Running number of master rows, restarting at 1 whenever a group opens.
        int line = 0;

        // Closes groups from the innermost down to downTo. It ends each header's scope at the
        // current emission, so header aggregates cover the whole group. Each footer reads the
        // group's last row and aggregates from the group's first emission on.
        const auto closeGroups = [&](int downTo, int lastRow) {
            for (int g = groupCount - 1; g >= downTo; --g) {
                if (groupHeaderAt[g].first >= 0) {
                    ReportPlacedBand &header = pages[groupHeaderAt[g].first][groupHeaderAt[g].second];
                    header.scopeEnd = int(p.emissions.size());
                }
                const int f = s.groupFooters.at(g);
                if (f < 0)
                    continue;
                // A footer spans the page, so multi-column rows after it start in the left column
                // again.
                columnIndex = 0;
                room(r.bands.at(f).height);
                ReportPlacedBand placed;
                placed.masterSource = source;
                placed.masterRow = lastRow;
                placed.scopeBegin = groupStartEmission[g];
                placed.scopeEnd = int(p.emissions.size());
                placeAt(f, placed, y, area.left(), area.width());
                y += r.bands.at(f).height;
            }
        };

        for (int row = 0; row < rows; ++row) {
            // Which groups change at this row.
            int changed = groupCount;
            QList<QString> keys(groupCount);
            for (int g = 0; g < groupCount; ++g) {
                keys[g] = groupKey(g, row);
                if (changed == groupCount && (row == 0 || keys[g] != openKeys[g]))
                    changed = g;
            }
            if (row > 0 && changed < groupCount)
                closeGroups(changed, row - 1);

            // With startNewPage, every master row after the first begins a page, unless that page
            // is still empty.
            if (master.startNewPage && row > 0 && pageHasContent)
                newPage();

            if (changed < groupCount) {
                // Headers stay on the page of the group's first row.
                double together = master.height;
                for (int g = changed; g < groupCount; ++g)
                    together += r.bands.at(s.groupHeaders.at(g)).height;
                bool breakBefore = false;
                for (int g = changed; g < groupCount; ++g)
                    breakBefore = breakBefore || r.bands.at(s.groupHeaders.at(g)).startNewPage;
                // A header asking for a new page breaks before all changing headers, not just
                // before itself.
                if (breakBefore && pageHasContent)
                    newPage();
                else
                    room(together);
                columnIndex = 0;
                for (int g = changed; g < groupCount; ++g) {
                    openKeys[g] = keys[g];
                    groupStartRow[g] = row;
                    groupStartEmission[g] = int(p.emissions.size());
                    const int h = s.groupHeaders.at(g);
                    room(r.bands.at(h).height);
                    ReportPlacedBand placed;
                    placed.masterSource = source;
                    placed.masterRow = row;
                    placed.scopeBegin = int(p.emissions.size());
                    groupHeaderAt[g] = placeAt(h, placed, y, area.left(), area.width());
                    y += r.bands.at(h).height;
                }
                line = 0;
            }

            // The master row. Its page is settled before the row is counted on a page.
            if (columns > 1) {
                if (columnIndex == 0) {
                    room(master.height);
                    columnLineY = y;
                    y += master.height;
                }
            } else {
                room(master.height);
            }
            ReportPlacedBand placed;
            placed.masterSource = source;
            placed.masterRow = row;
            placed.line = ++line;
            placed.scopeBegin = int(p.emissions.size());
            // Only rows of a bound source are emitted. Rows of a master band without a source
            // count in no aggregate or page range.
            if (source)
                p.emissions.append(Emission{source, row});
            if (columns > 1) {
                placed.scopeEnd = int(p.emissions.size());
                // With 60 mm columns and a 5 mm gap, column 2 sits at left + 130 mm. The row's
                // scope is just itself, since multi-column masters print no details.
                placeAt(s.master, placed, columnLineY, area.left() + columnIndex * (columnWidth + master.columnGap),
                        columnWidth);
                columnIndex = (columnIndex + 1) % columns;
                continue;
            }
            // Kept as an index so the row's scope can be closed after its details.
            const QPair<int, int> masterAt = placeAt(s.master, placed, y, area.left(), area.width());
            y += master.height;

            // Its details.
            for (int d = 0; d < s.details.size(); ++d) {
                const Section::Detail &detail = s.details.at(d);
                const DetailIndex &index = detailIndexes.at(d);
                if (!index.source)
                    continue;
                QList<int> detailRows;
                if (!index.linked) {
                    // An unlinked detail prints all its rows under every master row.
                    detailRows.reserve(index.source->rowCount());
                    for (int dr = 0; dr < index.source->rowCount(); ++dr)
                        detailRows << dr;
                } else if (index.masterField >= 0) {
                    // masterField is only non-negative when the master has a source, so source is
                    // not null here.
                    detailRows = index.rows.value(keyText(source->value(row, index.masterField)));
                }
                const ReportBand &dataBand = r.bands.at(detail.data);
                // A master row with no matching rows gets no detail block, unless the data band
                // asks to print anyway.
                if (detailRows.isEmpty() && !dataBand.printIfEmpty)
                    continue;
                const int blockStart = int(p.emissions.size());
                if (detail.header >= 0) {
                    // Room is kept for the header plus the first data row, so a header is not left
                    // alone at a page's bottom.
                    room(r.bands.at(detail.header).height + (detailRows.isEmpty() ? 0 : dataBand.height));
                    ReportPlacedBand h;
                    h.masterSource = source;
                    h.masterRow = row;
                    h.detailSource = index.source;
                    // -1 when the block is empty, so rowFor falls back to the source's current
                    // row.
                    h.detailRow = detailRows.value(0, -1);
                    h.scopeBegin = blockStart;
                    // The end is known in advance, because the block's rows are emitted one after
                    // another just below.
                    h.scopeEnd = blockStart + int(detailRows.size());
                    placeAt(detail.header, h, y, area.left(), area.width());
                    y += r.bands.at(detail.header).height;
                }
                int detailLine = 0;
                for (int dr : detailRows) {
                    room(dataBand.height);
                    ReportPlacedBand dp;
                    dp.masterSource = source;
                    dp.masterRow = row;
                    dp.detailSource = index.source;
                    dp.detailRow = dr;
                    dp.line = ++detailLine;
                    dp.scopeBegin = int(p.emissions.size());
                    p.emissions.append(Emission{index.source, dr});
                    dp.scopeEnd = int(p.emissions.size());
                    placeAt(detail.data, dp, y, area.left(), area.width());
                    y += dataBand.height;
                }
                if (detail.footer >= 0) {
                    room(r.bands.at(detail.footer).height);
                    ReportPlacedBand f;
                    f.masterSource = source;
                    f.masterRow = row;
                    f.detailSource = index.source;
                    // The footer reads the block's last row, and its aggregates cover the whole
                    // block.
                    f.detailRow = detailRows.isEmpty() ? -1 : detailRows.last();
                    f.scopeBegin = blockStart;
                    f.scopeEnd = int(p.emissions.size());
                    placeAt(detail.footer, f, y, area.left(), area.width());
                    y += r.bands.at(detail.footer).height;
                }
            }
            // The master row's scope covers its own row and all its detail rows, so aggregates in
            // the master band include the details.
            pages[masterAt.first][masterAt.second].scopeEnd = int(p.emissions.size());
        }
        // After the last row every group is closed. A section with no rows prints no group
        // footers.
        if (rows > 0)
            closeGroups(0, rows - 1);
        columnIndex = 0;
    }

    // Summaries aggregate over the whole report and read the first master's last row, or no row
    // when there is no first master.
    for (int sIndex : summaries) {
        const ReportBand &summary = r.bands.at(sIndex);
        if (summary.startNewPage && pageHasContent)
            newPage();
        else
            room(summary.height);
        ReportPlacedBand placed;
        placed.scope = ReportPlacedBand::All;
        placed.masterSource = p.firstMaster;
        placed.masterRow = p.firstMaster ? p.firstMaster->rowCount() - 1 : -1;
        placeAt(sIndex, placed, y, area.left(), area.width());
        y += summary.height;
    }

    // Closes the last page, placing its footers and ending its range.
    closePage();

    // Page headers and footers read the first and the last row of the first master source
    // placed on their page.
    if (p.firstMaster) {
        // Page headers and footers read the first and last first-master rows emitted on their
        // page. If a page holds rows 10 to 24, its header reads row 10 and its footer row 24.
        // Pages with none keep no master source.
        for (int page = 0; page < pages.size(); ++page) {
            int firstRow = -1, lastRow = -1;
            const auto [begin, end] = p.pageRanges.at(page);
            for (int e = begin; e < end; ++e) {
                if (p.emissions.at(e).source == p.firstMaster) {
                    if (firstRow < 0)
                        firstRow = p.emissions.at(e).row;
                    lastRow = p.emissions.at(e).row;
                }
            }
            for (ReportPlacedBand &placed : pages[page]) {
                if (placed.scope != ReportPlacedBand::Page || firstRow < 0)
                    continue;
                placed.masterSource = p.firstMaster;
                placed.masterRow = r.bands.at(placed.bandIndex).kind == ReportBand::PageFooter ? lastRow : firstRow;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Evaluation

namespace {

// The detail row wins over the master row; otherwise the source's current row is used. This is how
// a field of an unrelated source reads something on any band.
int rowFor(const DataSource *source, const ReportPlacedBand &placed)
{
    if (source == placed.detailSource && placed.detailRow >= 0)
        return placed.detailRow;
    if (source == placed.masterSource && placed.masterRow >= 0)
        return placed.masterRow;
    return source->currentRow();
}

} // namespace

// Needs a prepared layout; the callers ensure one. An object with no compiled text, such as a
// line, yields an empty string.
QString ReportEngine::evaluate(const ReportObject &object, const ReportPlacedBand &placed, int page) const
{
    const Prepared &p = *m_prepared;
    const auto found = p.texts.constFind(object.id);
    if (found == p.texts.constEnd())
        return QString();
    QString out;
    for (const Compiled &c : found.value()) {
        switch (c.kind) {
        case TextSegment::Literal:
            out += c.text;
            break;
        case TextSegment::Field:
            if (c.source)
                out += formatReportValue(c.source->value(rowFor(c.source, placed), c.field), object.format);
            break;
        case TextSegment::Aggregate: {
            // A band aggregates over its own scope. Page-scope bands use the page's range, and
            // All-scope bands use every emission.
            int begin = placed.scopeBegin, end = placed.scopeEnd;
            if (placed.scope == ReportPlacedBand::Page) {
                begin = p.pageRanges.value(page).first;
                end = p.pageRanges.value(page).second;
            } else if (placed.scope == ReportPlacedBand::All) {
                begin = 0;
                end = int(p.emissions.size());
            }
            // rows counts every value taken, for COUNT(field). count counts only numeric ones, for
            // Avg, Min and Max. For 3, null, "x" and 5: rows 4, count 2, sum 8, avg 4, min 3, max
            // 5.
            double sum = 0, low = std::numeric_limits<double>::infinity(), high = -low;
            int count = 0, rows = 0;
            const auto take = [&](const QVariant &v) {
                ++rows;
                if (!v.isValid() || v.isNull())
                    return;
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (!ok)
                    return;
                sum += d;
                low = qMin(low, d);
                high = qMax(high, d);
                ++count;
            };
            if (!c.source) { // COUNT(): the rows of the scope
                // Counts the emissions of the band's detail source, else of its master source, and
                // for bands with neither, of the first master.
                if (placed.masterSource || placed.detailSource) {
                    const DataSource *counted = placed.detailSource ? placed.detailSource : placed.masterSource;
                    for (int e = begin; e < end; ++e)
                        rows += p.emissions.at(e).source == counted ? 1 : 0;
                } else {
                    for (int e = begin; e < end; ++e)
                        rows += p.emissions.at(e).source == p.firstMaster ? 1 : 0;
                }
                out += QString::number(rows);
                break;
            }
            // A source that some band walks contributes only its rows within the scope.
            if (p.walked.contains(c.source)) {
                for (int e = begin; e < end; ++e) {
                    const Emission &em = p.emissions.at(e);
                    if (em.source == c.source)
                        take(c.source->value(em.row, c.field));
                }
            } else { // a source no band walks: all its rows
                for (int row = 0; row < c.source->rowCount(); ++row)
                    take(c.source->value(row, c.field));
            }
            switch (c.function) {
            case TextSegment::Sum:
                out += formatReportValue(sum, object.format);
                break;
            case TextSegment::Count:
                out += QString::number(rows);
                break;
            // Avg, Min and Max print nothing when no value was numeric; Sum prints 0.
            case TextSegment::Avg:
                if (count > 0)
                    out += formatReportValue(sum / count, object.format);
                break;
            case TextSegment::Min:
                if (count > 0)
                    out += formatReportValue(low, object.format);
                break;
            case TextSegment::Max:
                if (count > 0)
                    out += formatReportValue(high, object.format);
                break;
            }
            break;
        }
        case TextSegment::Page:
            // Pages are numbered from 1 on the page.
            out += QString::number(page + 1);
            break;
        case TextSegment::TotalPages:
            out += QString::number(p.pages.size());
            break;
        case TextSegment::Line:
            // Only master and detail data rows carry a line number; other bands print nothing.
            if (placed.line > 0)
                out += QString::number(placed.line);
            break;
        case TextSegment::Date:
            // A Date format with a pattern is applied to the whole print date-time; otherwise the
            // date is printed as yyyy-MM-dd.
            out += object.format.kind == ReportDisplayFormat::Date && !object.format.pattern.isEmpty()
                ? p.printTime.toString(object.format.pattern)
                : p.printTime.date().toString(QStringLiteral("yyyy-MM-dd"));
            break;
        case TextSegment::Time:
            out += p.printTime.time().toString(QStringLiteral("hh:mm:ss"));
            break;
        // Variables were substituted as literals when compiled, and invalid segments became
        // literals, so neither reaches here.
        case TextSegment::Variable:
        case TextSegment::Invalid:
            break;
        }
    }
    return out;
}

// A text that is a single field returns the unformatted value, such as image bytes for a picture.
// Anything else returns the evaluated text.
QVariant ReportEngine::rawValue(const ReportObject &object, const ReportPlacedBand &placed, int page) const
{
    const Prepared &p = *m_prepared;
    const auto found = p.texts.constFind(object.id);
    if (found == p.texts.constEnd())
        return QVariant();
    const QList<Compiled> &segments = found.value();
    if (segments.size() == 1 && segments.first().kind == TextSegment::Field && segments.first().source) {
        const Compiled &c = segments.first();
        return c.source->value(rowFor(c.source, placed), c.field);
    }
    return evaluate(object, placed, page);
}

// Returns text, barcode and QR code objects with their evaluated text and their rectangle in page
// millimetres. Out-of-range pages give an empty list.
QList<ReportPageText> ReportEngine::pageTexts(int page)
{
    ensurePrepared();
    QList<ReportPageText> texts;
    if (page < 0 || page >= m_prepared->pages.size())
        return texts;
    for (const ReportPlacedBand &placed : m_prepared->pages.at(page)) {
        const ReportBand &band = m_report.bands.at(placed.bandIndex);
        for (const ReportObject &o : band.objects) {
            if (o.kind != ReportObject::Text && o.kind != ReportObject::Barcode && o.kind != ReportObject::QRCode)
                continue;
            ReportPageText t;
            t.objectId = o.id;
            t.objectName = o.name;
            t.bandName = band.name;
            t.rect = o.geometry.translated(placed.position);
            t.text = evaluate(o, placed, page);
            texts.append(t);
        }
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ReportEngine::drawObject(QPainter &painter, const ReportObject &o, const ReportPlacedBand &placed, int page,
                              double pxPerMm)
{
    // Object geometry is relative to its band, so it is shifted to the band's position on the
    // page, then scaled to device pixels.
    const QRectF mm = o.geometry.translated(placed.position);
    const QRectF px(mm.x() * pxPerMm, mm.y() * pxPerMm, mm.width() * pxPerMm, mm.height() * pxPerMm);
    const double penWidth = qMax(o.frameWidth * pxPerMm, 0.0);
    QPen pen(o.frameColor.isValid() ? o.frameColor : QColor(Qt::black), penWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setCosmetic(penWidth < 1.0); // hairlines stay visible at any resolution

    switch (o.kind) {
    case ReportObject::Line:
        // A zero width draws no line. The line runs corner to corner of the geometry, so a zero
        // height gives a horizontal line.
        if (o.frameWidth <= 0)
            return;
        painter.setPen(pen);
        painter.drawLine(px.topLeft(), px.bottomRight());
        return;
    case ReportObject::Rect:
        painter.setPen(o.frameWidth > 0 ? pen : QPen(Qt::NoPen));
        painter.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
        painter.drawRect(px);
        // The brush is reset so the shapes drawn afterwards are not filled.
        painter.setBrush(Qt::NoBrush);
        return;
    default:
        break;
    }

    // The fill goes under the content and the frame.
    if (o.fillColor.isValid())
        painter.fillRect(px, o.fillColor);

    // Objects without a stored font get a default QFont.
    const QFont font = m_prepared->fonts.value(o.id);
    switch (o.kind) {
    case ReportObject::Text: {
        const QString text = evaluate(o, placed, page);
        if (!text.isEmpty()) {
            painter.setFont(font);
            painter.setPen(o.textColor.isValid() ? o.textColor : QColor(Qt::black));
            int flags = int(o.alignment);
            if (o.wordWrap)
                flags |= Qt::TextWordWrap;
            const double pad = kTextPadding * pxPerMm;
            painter.drawText(px.adjusted(pad, 0, -pad, 0), flags, text);
        }
        break;
    }
    case ReportObject::Picture: {
        const QVariant value = rawValue(o, placed, page);
        QImage image;
        // Byte data is decoded as an image. Anything else is taken as a path, resolved against the
        // template's folder when it is relative and a template file is known.
        if (value.typeId() == QMetaType::QByteArray) {
            image = QImage::fromData(value.toByteArray());
        } else {
            QString path = value.toString().trimmed();
            if (!path.isEmpty()) {
                if (QFileInfo(path).isRelative() && !m_fileName.isEmpty())
                    path = QFileInfo(m_fileName).dir().filePath(path);
                // Each path is read once per layout and the result reused, even when the load
                // failed.
                auto cached = m_prepared->images.constFind(path);
                if (cached == m_prepared->images.constEnd()) {
                    QImage loaded(path);
                    if (loaded.isNull())
                        addProblem(tr("无法读取图片“%1”").arg(path));
                    cached = m_prepared->images.insert(path, loaded);
                }
                image = cached.value();
            }
        }
        if (!image.isNull()) {
            QRectF target = px;
            // The image is scaled to fit and centred. A 200×100 image in a 100×100 rectangle
            // becomes 100×50 at a 25-pixel vertical offset.
            if (o.keepAspect) {
                const QSizeF size = QSizeF(image.size()).scaled(px.size(), Qt::KeepAspectRatio);
                target = QRectF(px.x() + (px.width() - size.width()) / 2, px.y() + (px.height() - size.height()) / 2,
                                size.width(), size.height());
            }
            painter.drawImage(target, image);
        }
        break;
    }
    case ReportObject::Barcode:
    case ReportObject::QRCode: {
        const QString data = evaluate(o, placed, page);
        if (data.isEmpty())
            break;
        // QR code objects encode as QR; barcode objects encode as Code 128.
        const BarcodeSymbol symbol =
            encodeBarcode(o.kind == ReportObject::QRCode ? BarcodeSymbol::QRCode : BarcodeSymbol::Code128, data);
        if (!symbol.ok) {
            // Data that cannot be encoded is reported, and the object draws nothing but its fill
            // and frame.
            addProblem(tr("条码“%1”无法编码“%2”：%3").arg(o.name, data, symbol.error));
            break;
        }
        drawBarcode(painter, px, symbol, o.showText, font);
        break;
    }
    default:
        break;
    }

    // The frame is drawn last, over the content.
    if (o.frameSides != ReportObject::NoFrame && o.frameWidth > 0) {
        painter.setPen(pen);
        if (o.frameSides & ReportObject::FrameLeft)
            painter.drawLine(px.topLeft(), px.bottomLeft());
        if (o.frameSides & ReportObject::FrameTop)
            painter.drawLine(px.topLeft(), px.topRight());
        if (o.frameSides & ReportObject::FrameRight)
            painter.drawLine(px.topRight(), px.bottomRight());
        if (o.frameSides & ReportObject::FrameBottom)
            painter.drawLine(px.bottomLeft(), px.bottomRight());
    }
}

void ReportEngine::renderPage(QPainter &painter, int page)
{
    ensurePrepared();
    if (page < 0 || page >= m_prepared->pages.size() || !painter.device())
        return;
    // Pixels per millimetre come from the device's logical resolution; at 600 dpi that is about
    // 23.62.
    const double pxPerMm = painter.device()->logicalDpiX() / 25.4;
    // The caller's painter state is restored afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const ReportPlacedBand &placed : m_prepared->pages.at(page)) {
        const ReportBand &band = m_report.bands.at(placed.bandIndex);
        for (const ReportObject &o : band.objects)
            drawObject(painter, o, placed, page, pxPerMm);
    }
    painter.restore();
}

QImage ReportEngine::renderPageImage(int page, int dpi)
{
    ensurePrepared();
    // Resolution is clamped to 10–1200 dpi. A 210 mm page at 150 dpi is qRound(1240.16) = 1240
    // pixels wide, and at least 1 pixel either way.
    dpi = qBound(10, dpi, 1200);
    const QSizeF mm = pageSizeMm();
    QImage image(qMax(1, qRound(mm.width() / 25.4 * dpi)), qMax(1, qRound(mm.height() / 25.4 * dpi)),
                 QImage::Format_RGB32);
    // 150 dpi gives qRound(5905.5) = 5906 dots per metre, so the saved file carries the
    // resolution.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page);
    painter.end();
    return image;
}

// Pages are saved as baseName_1.png, baseName_2.png and so on, with the suffix taken from the
// lowercased format. All rows are read first, and a read error during drawing removes the pages
// already written.
bool ReportEngine::exportImages(const QString &baseName, const char *format, int dpi, QString *error)
{
    const int pages = pageCount();
    if (!readsAllRows(error))
        return false;
    const QString suffix = QString::fromLatin1(format).toLower();
    QStringList written;
    for (int i = 0; i < pages; ++i) {
        const QString file = QStringLiteral("%1_%2.%3").arg(baseName).arg(i + 1).arg(suffix);
        const QImage image = renderPageImage(i, dpi);
        if (failOnReadError(error)) {
            for (const QString &done : std::as_const(written))
                QFile::remove(done); // a report with rows left empty is no report
            return false;
        }
        written << file;
        if (!image.save(file, format)) {
            if (error)
                *error = tr("无法写入图片“%1”").arg(file);
            return false;
        }
    }
    return true;
}

bool ReportEngine::exportPdf(const QString &fileName, QString *error)
{
    // Always lays the report out again here, rather than reusing an existing layout.
    prepare();
    // Written beside the file and put in its place only when whole: a failure leaves no part of
    // a report, and an earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = tr("无法写入文件“%1”").arg(fileName);
        return false;
    }
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Toreval"));
        writer.setTitle(m_report.title);
        // Sets the device resolution, and so the pixels per millimetre that renderPage uses.
        writer.setResolution(600);
        writer.setPageLayout(m_report.page.pageLayout());
        QPainter painter;
        if (painter.begin(&writer)) {
            for (int i = 0; i < m_prepared->pages.size(); ++i) {
                // Each page after the first starts a new PDF page before it is drawn.
                if (i > 0)
                    writer.newPage();
                renderPage(painter, i);
            }
            // The PDF counts as painted only when the painter began and ended successfully.
            painted = painter.end();
        }
    }
    if (!painted) {
        file.cancelWriting();
        if (error)
            *error = tr("无法写入文件“%1”").arg(fileName);
        return false;
    }
    // Read errors are checked after painting because drawing reads the rows.
    if (failOnReadError(error)) { // a report with rows left empty is no report
        file.cancelWriting();
        return false;
    }
    // Only now does the finished file replace any earlier one.
    if (!file.commit()) {
        if (error)
            *error = tr("无法写入文件“%1”").arg(fileName);
        return false;
    }
    return true;
}

} // namespace toreval
