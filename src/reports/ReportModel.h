#pragma once
// Report templates: a page, an ordered list of bands and the objects on them.
//
// Every type here is a plain value (copyable, comparable with ==), so that an editor can keep
// whole snapshots for undo and redo. Bands and objects carry an `id` that stays the same for
// the life of the template (it is written to the file), so selections and undo steps can refer
// to them while their names, kinds and positions change. All lengths are in millimetres, font
// sizes in points.

#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace toreval {

struct ReportPage
{
    QPageSize::PageSizeId paper = QPageSize::A4;
    QSizeF customSize; // width x height in mm when paper is QPageSize::Custom (portrait sense)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;

    // Size of the sheet in mm as it lies (the orientation applied).
    QSizeF sheetSize() const;
    // The area inside the margins, in mm from the sheet's top-left corner.
    QRectF printableRect() const;
    QPageSize pageSize() const;
    QPageLayout pageLayout() const; // margins left at zero: the engine places everything itself

    bool operator==(const ReportPage &) const = default;
};

// How the value of an expression in a text is shown.
struct ReportDisplayFormat
{
    enum Kind {
        None,   // numbers as their shortest text, dates as yyyy-MM-dd (empty dates blank)
        Number, // `pattern` is a number pattern (0 # . , ; and quoted text), see formatNumber
        Date,   // `pattern` is a QDate/QDateTime pattern ("yyyy-MM-dd", "yyyy年M月d日")
        Text,   // values are shown as they stand
    };
    Kind kind = None;
    QString pattern;

    bool isNone() const { return kind == None; }
    bool operator==(const ReportDisplayFormat &) const = default;
};

struct ReportFont
{
    QString family = QStringLiteral("WenQuanYi Micro Hei");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const ReportFont &) const = default;
};

struct ReportObject
{
    enum Kind { Text, Line, Rect, Picture, Barcode, QRCode };
    // Sides of a frame (combinable).
    enum FrameSide { NoFrame = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

    int id = 0; // unique in its report; 0 = not yet given one
    Kind kind = Text;
    QString name;
    QRectF geometry; // mm, relative to the top-left corner of its band

    // Text: the text with [expressions]; Picture: a file name or an expression giving the
    // picture's bytes or file name; Barcode/QRCode: the data, usually an expression.
    QString text;
    bool allowExpressions = true; // false: the text is printed as it stands

    ReportFont font;
    QColor textColor = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    ReportDisplayFormat format;

    int frameSides = NoFrame;
    double frameWidth = 0.2; // mm; also the pen of Line and Rect objects
    QColor frameColor = Qt::black;
    QColor fillColor; // invalid: not filled

    bool keepAspect = true; // pictures
    bool showText = true;   // barcodes: the human-readable text under the bars

    static QString kindName(Kind kind);
    static bool kindFromName(const QString &name, Kind *kind);

    bool operator==(const ReportObject &) const = default;
};

struct ReportBand
{
    enum Kind {
        ReportTitle,  // once, at the top of the first page
        PageHeader,   // at the top of every page
        ColumnHeader, // under the page header on every page
        GroupHeader,  // when `condition` changes; the group headers before a master band nest outer to inner
        MasterData,   // once per row of `dataSource` (or `rowCount` times without one)
        DetailHeader, // before the rows of the detail band that follows it
        DetailData,   // per master row: the rows of `dataSource` whose `detailKey` equals the master's `masterKey`
        DetailFooter, // after the rows of the detail band before it
        GroupFooter,  // at the end of a group; the footers after a master band pair inner to outer
        Summary,      // once, after the last data
        PageFooter,   // at the bottom of every page
    };

    int id = 0;
    Kind kind = MasterData;
    QString name;
    double height = 10; // mm

    QString dataSource; // MasterData, DetailData: a registered source name ("frxDM")
    int rowCount = 1;   // MasterData without a data source: how often it prints
    int columns = 1;    // MasterData: records across the page (labels)
    double columnWidth = 0; // mm; 0: the printable width divided by `columns`
    double columnGap = 0;   // mm between columns

    QString condition; // GroupHeader: the grouping expression, e.g. frxDM."F_useDept"
    QString masterKey; // DetailData: field of the master row
    QString detailKey; // DetailData: field of the detail row that must equal it

    bool startNewPage = false;    // GroupHeader, MasterData, Summary: begin on a fresh page
    bool printOnFirstPage = true; // PageHeader, PageFooter
    bool printIfEmpty = false;    // DetailData: print its header and footer even without rows

    QList<ReportObject> objects;

    static QString kindName(Kind kind);
    static bool kindFromName(const QString &name, Kind *kind);

    bool operator==(const ReportBand &) const = default;
};

struct ReportVariable
{
    QString name;
    QString value;
    bool operator==(const ReportVariable &) const = default;
};

struct Report
{
    QString title;
    ReportPage page;
    QList<ReportBand> bands;
    QList<ReportVariable> variables;

    bool isEmpty() const { return bands.isEmpty(); }

    // Lookup by identity; nullptr when there is none.
    ReportBand *band(int id);
    const ReportBand *band(int id) const;
    ReportObject *object(int id);
    const ReportObject *object(int id) const;
    // The band holding the object, or nullptr.
    const ReportBand *bandOfObject(int objectId) const;
    // Objects whose name equals `name` (names compare case-insensitively).
    QList<ReportObject *> objectsNamed(const QString &name);
    const ReportObject *objectNamed(const QString &name) const;

    // Adds a band or object, giving it a fresh id when it has none or one already in use.
    // Returns the id.
    int addBand(ReportBand band, int index = -1);
    int addObject(int bandId, ReportObject object); // 0 when there is no such band
    bool removeBand(int id);
    bool removeObject(int id);
    // Moves an object to another band, keeping its id; its geometry stays as it is.
    bool moveObject(int objectId, int toBandId);

    // Gives every band and object without an id, or with one used twice, a fresh id.
    void assignIds();
    int nextId() const; // one more than the highest id in use

    QString variable(const QString &name) const; // empty when not defined
    void setVariable(const QString &name, const QString &value);

    bool operator==(const Report &) const = default;
};

} // namespace toreval
