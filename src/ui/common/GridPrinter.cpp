/*
 * Lays a data grid out on paged paint devices. render() sizes the shown columns to the page width
 * and draws several parts in order: the optional page header, the title block, the column titles,
 * every row the grid's forEachRow yields, and the grid's footer row. It starts a new page, with
 * header and titles again, whenever a row would cross the footer band. setUpPrinter() and
 * renderToPdf() give a printer or a PDF writer the same A4 page, margins and orientation before
 * drawing. preview() either hands itself to a handler set by setPreviewHandler() or runs a print
 * preview dialog that renders on demand and can save a PDF.
 */
#include "GridPrinter.h"
#include "DbErrorMessage.h"

#include "DataGrid.h"
#include "GridModel.h"
#include "MessageService.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlRecord>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace toreval {

namespace {

// A function-local static, so one handler is shared by every GridPrinter; while it is an empty
// function, preview() opens the real dialog.
GridPrinter::PreviewHandler &handlerSlot()
{
    static GridPrinter::PreviewHandler h;
    return h;
}

// The same 12 mm on each side for the printer and the PDF writer, so both get the same paintable
// area.
const QMarginsF kMarginsMm(12, 12, 12, 12);

// One printed column: the grid's column settings plus its left edge and width in device units,
// laid end to end from x 0.
struct PrintColumn
{
    GridColumn column;
    double x = 0;
    double width = 0;
};

} // namespace

GridPrinter::GridPrinter(const DataGrid *grid) : m_grid(grid) {}

void GridPrinter::setPreviewHandler(PreviewHandler handler)
{
    handlerSlot() = std::move(handler);
}

QString GridPrinter::pageHeaderText() const
{
    // A header of only spaces counts as none, so render() reserves no header band for it;
    // otherwise the text is returned untrimmed.
    return m_header.trimmed().isEmpty() ? QString() : m_header;
}

// Blank text gives an empty footer, exactly "date" becomes the translated prefix plus the date as
// year, month and day, and anything else is printed as given.
QString GridPrinter::footerTextFor(const QString &footer, const QDate &date)
{
    if (footer.trimmed().isEmpty())
        return QString();
    if (footer == QLatin1String("date"))
        return tr("打印日期：") + date.toString(QStringLiteral("yyyy年MM月dd日"));
    return footer;
}

QString GridPrinter::pageFooterText() const
{
    return footerTextFor(m_footer, m_date);
}

bool GridPrinter::landscape() const
{
    // Sums the screen widths of the visible columns; over 900 pixels the page turns landscape,
    // e.g. 400 + 300 + 250 = 950 prints landscape.
    int total = 0;
    for (const GridColumn &c : m_grid->columns()) {
        if (c.visible)
            total += c.width;
    }
    // A4 portrait holds about 700 screen pixels between its margins.
    return total > 900;
}

void GridPrinter::setUpPrinter(QPrinter *printer) const
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setPageMargins(kMarginsMm, QPageLayout::Millimeter);
    printer->setColorMode(QPrinter::Color);
    printer->setDocName(m_title);
}

bool GridPrinter::renderToPdf(const QString &file, QString *error) const
{
    QPdfWriter pdf(file);
    // render() then works in 600-per-inch units, so its grid pen (dpi / 200) becomes 3 units wide.
    pdf.setResolution(600);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
    pdf.setTitle(m_title);
    pdf.setCreator(QStringLiteral("Toreval"));
    // True only when render() returns a page count; its -1 on failure becomes false, with *error
    // set by render().
    return render(&pdf, error) > 0;
}

int GridPrinter::render(QPagedPaintDevice *device, QString *error) const
{
    const GridModel *model = m_grid->model();
    QPainter painter;
    // If the painter cannot start on the device nothing is drawn and -1 is returned, the same
    // value as a failed row read.
    if (!painter.begin(device)) {
        if (error)
            *error = tr("无法开始打印");
        return -1;
    }
    // All positions below are in these device units, not screen pixels.
    const double dpi = device->logicalDpiX();
    const double pageW = device->width();
    const double pageH = device->height();

    // Columns: the shown ones, scaled together to the page width.
    QList<PrintColumn> cols;
    double screenTotal = 0;
    const QList<GridColumn> all = m_grid->columns();
    for (int pos = 0; pos < all.size(); ++pos) {
        const GridColumn &c = all.at(pos);
        if (!c.visible)
            continue;
        PrintColumn pc;
        pc.column = c;
        cols << pc;
        // Columns narrower than 8 screen pixels count as 8, here and in the widths below, so none
        // prints as a sliver.
        screenTotal += std::max(c.width, 8);
    }
    // Device units per screen pixel: visible widths 100, 200 and 300 on a 4000-unit page give 4000
    // / 600 ≈ 6.67, so the columns get about 667, 1333 and 2000 units.
    const double scale = screenTotal > 0 ? pageW / screenTotal : 1.0;
    // Wider than the page at screen size: the text shrinks with the columns.
    const double screenScale = screenTotal > 0 ? pageW / (screenTotal * dpi / 96.0) : 1.0;
    // Compares the page with the grid at screen size in device units (96 pixels per inch). At 600
    // dpi a 600-pixel grid needs 3750 units, so on a 4000-unit page the ratio 1.07 clamps to 1 and
    // the text stays 9 pt. A 1200-pixel grid gives 0.53, which clamps to 0.6, giving 5.4 pt.
    const double pointSize = 9.0 * std::clamp(screenScale, 0.6, 1.0);
    double x = 0;
    for (PrintColumn &pc : cols) {
        pc.x = x;
        pc.width = std::max(pc.column.width, 8) * scale;
        x += pc.width;
    }
    // The last column takes what rounding left over, so the right edge lands exactly on pageW.
    if (!cols.isEmpty())
        cols.last().width = pageW - cols.last().x;

    QFont cellFont = QApplication::font();
    cellFont.setPointSizeF(pointSize);
    QFont boldFont = cellFont;
    boldFont.setBold(true);
    QFont titleFont = QApplication::font();
    titleFont.setPointSizeF(15);
    titleFont.setBold(true);
    QFont smallFont = QApplication::font();
    smallFont.setPointSizeF(8.5);
    const QFontMetricsF fm(cellFont, device);
    const QFontMetricsF tfm(titleFont, device);
    const QFontMetricsF sfm(smallFont, device);
    // Padding grows with the font, e.g. a 100-unit line height gives 22 units of padding and a
    // 144-unit row; never below 1 unit.
    const double pad = std::max(1.0, fm.height() * 0.22);
    const double lineH = fm.height() + 2 * pad;
    // If any shown column has a caption group, the whole title block is two rows tall, also for
    // ungrouped columns.
    const bool twoRowTitles = std::any_of(cols.cbegin(), cols.cend(), [](const PrintColumn &pc) {
        return !pc.column.captionGroup().isEmpty();
    });
    const double titleRowH = lineH;
    const double titlesH = titleRowH * (twoRowTitles ? 2 : 1);

    const QString headerText = pageHeaderText();
    const QString footerText = pageFooterText();
    // Each band is 1.6 small-font lines tall, or zero when its text is empty; rows stop at
    // bodyBottom, above the footer band.
    const double headerBand = headerText.isEmpty() ? 0 : sfm.height() * 1.6;
    const double footerBand = footerText.isEmpty() ? 0 : sfm.height() * 1.6;
    const double bodyBottom = pageH - footerBand;

    QPen gridPen(QColor(96, 96, 96));
    gridPen.setWidthF(std::max(1.0, dpi / 200.0));
    const QColor titleFill(232, 232, 232);
    const QColor footerFill(242, 242, 242);

    int pages = 1;

    // Fills the background only when a valid colour is given, then draws the border. Text is inset
    // by 1.5 pads left and right and one pad top and bottom, and is either wrapped or elided on
    // the right to stay on one line.
    auto drawCell = [&](const QRectF &r, const QString &text, int align, const QFont &font, const QColor &fg,
                        const QColor &bg, bool wrap) {
        if (bg.isValid())
            painter.fillRect(r, bg);
        painter.setPen(gridPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        if (text.isEmpty())
            return;
        painter.setFont(font);
        painter.setPen(fg.isValid() ? fg : QColor(Qt::black));
        const QRectF tr = r.adjusted(pad * 1.5, pad, -pad * 1.5, -pad);
        if (wrap) {
            painter.drawText(tr, align | Qt::TextWordWrap, text);
        } else {
            const QFontMetricsF m(font, device);
            painter.drawText(tr, align, m.elidedText(text, Qt::ElideRight, tr.width()));
        }
    };

    // Returns the height used, so the titles start below the header band, or at 0 when there is no
    // header.
    auto drawPageHeader = [&]() -> double {
        if (headerText.isEmpty())
            return 0;
        painter.setFont(smallFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, pageW, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter, headerText);
        return headerBand;
    };
    auto drawPageFooter = [&]() {
        if (footerText.isEmpty())
            return;
        painter.setFont(smallFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, pageH - sfm.height(), pageW, sfm.height()), Qt::AlignRight | Qt::AlignVCenter,
                         footerText);
    };
    // Draws the title block at y and returns the y below it. A run of adjacent columns with the
    // same caption group gets one group cell across their summed widths, with their own titles on
    // the second row. Ungrouped columns get one cell spanning both rows. Only adjacent columns
    // merge: groups A, A, B, A give an A cell over two columns, a B cell and a separate A cell.
    auto drawTitles = [&](double y) -> double {
        int i = 0;
        while (i < cols.size()) {
            const PrintColumn &pc = cols.at(i);
            const QString group = pc.column.captionGroup();
            if (!twoRowTitles || group.isEmpty()) {
                drawCell(QRectF(pc.x, y, pc.width, titlesH), pc.column.captionTitle(), Qt::AlignCenter, boldFont,
                         QColor(), titleFill, true);
                ++i;
                continue;
            }
            int j = i;
            double w = 0;
            while (j < cols.size() && cols.at(j).column.captionGroup() == group) {
                w += cols.at(j).width;
                ++j;
            }
            drawCell(QRectF(pc.x, y, w, titleRowH), group, Qt::AlignCenter, boldFont, QColor(), titleFill, false);
            for (int k = i; k < j; ++k) {
                const PrintColumn &sub = cols.at(k);
                drawCell(QRectF(sub.x, y + titleRowH, sub.width, titleRowH), sub.column.captionTitle(),
                         Qt::AlignCenter, boldFont, QColor(), titleFill, false);
            }
            i = j;
        }
        return y + titlesH;
    };

    // The title lines appear only on the first page; later pages start with the page header and
    // the column titles.
    double y = drawPageHeader();
    // Title lines: an empty line, the title, an empty line.
    if (!m_title.isEmpty()) {
        y += lineH;
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y, pageW, tfm.height()), Qt::AlignCenter, m_title);
        y += tfm.height() + lineH;
    } else {
        y += lineH;
    }
    y = drawTitles(y);

    // Option 0 wraps text and lets rows grow; any other value keeps each row one line tall with
    // elided text.
    const bool wrap = m_option == 0;
    // Caps a wrapped row so it fits on a fresh page below the header and titles with a line to
    // spare; never less than one line.
    const double maxRowH = std::max(lineH, bodyBottom - headerBand - titlesH - lineH);
    QVector<int> fieldOf;
    bool mapped = false;
    int rowsOnPage = 0;
    QString iterError;
    const bool ok = m_grid->forEachRow(
        [&](const QSqlRecord &rec) {
            // Field positions are looked up once, from the first record, and reused for every row;
            // a field missing from the record gives -1 and a blank cell.
            if (!mapped) {
                for (const PrintColumn &pc : cols)
                    fieldOf << rec.indexOf(pc.column.fieldName);
                mapped = true;
            }
            QStringList texts;
            texts.reserve(cols.size());
            double rowH = lineH;
            for (int i = 0; i < cols.size(); ++i) {
                const int f = fieldOf.at(i);
                const QString t = f < 0 ? QString() : gridcell::displayText(rec.value(f), cols.at(i).column.displayFormat);
                texts << t;
                if (wrap && !t.isEmpty()) {
                    // Measures the text wrapped at the cell's inner width (3 pads narrower,
                    // matching drawCell's insets) with unbounded height; the tallest column sets
                    // the row height.
                    const QRectF need = fm.boundingRect(QRectF(0, 0, cols.at(i).width - 3 * pad, 1e6),
                                                        Qt::TextWordWrap, t);
                    rowH = std::max(rowH, need.height() + 2 * pad);
                }
            }
            rowH = std::min(rowH, maxRowH);
            // Breaks only when this page already holds a row, so a row taller than the space left
            // on a fresh page is still drawn there. The old page gets its footer before the new
            // page gets its header and titles.
            if (y + rowH > bodyBottom && rowsOnPage > 0) {
                drawPageFooter();
                device->newPage();
                ++pages;
                rowsOnPage = 0;
                y = drawTitles(drawPageHeader());
            }
            // Colours come per record from the model and apply to every cell of the row; alignment
            // follows the column setting and whether this cell's value is numeric.
            const GridRowColors colors = model->rowColors(rec);
            for (int i = 0; i < cols.size(); ++i) {
                const PrintColumn &pc = cols.at(i);
                const bool numeric = gridcell::isNumeric(fieldOf.at(i) < 0 ? QVariant() : rec.value(fieldOf.at(i)));
                const int align = int(gridcell::alignmentFlags(pc.column.alignment, numeric));
                drawCell(QRectF(pc.x, y, pc.width, rowH), texts.at(i), align, cellFont, colors.foreground,
                         colors.background, wrap);
            }
            y += rowH;
            ++rowsOnPage;
            return true;
        },
        &iterError);
    // A failed read returns -1 with the iteration's error only while the grid is open; with a
    // closed grid, rendering goes on without rows.
    if (!ok && m_grid->isOpen()) {
        painter.end();
        if (error)
            *error = iterError;
        return -1;
    }

    // The footer row of the grid, when it shows one.
    if (m_grid->footerVisible()) {
        if (y + lineH > bodyBottom && rowsOnPage > 0) {
            drawPageFooter();
            device->newPage();
            ++pages;
            y = drawTitles(drawPageHeader());
        }
        // Walks the grid's columns again to pair each visible grid position with its PrintColumn
        // in order, because footerText() takes the grid position, not the printed index.
        const QList<GridColumn> shown = m_grid->columns();
        int i = 0;
        for (int pos = 0; pos < shown.size(); ++pos) {
            if (!shown.at(pos).visible)
                continue;
            const PrintColumn &pc = cols.at(i++);
            const GridColumn &c = shown.at(pos);
            // Sum footers are aligned as numbers.
            const int align = int(gridcell::alignmentFlags(c.alignment, c.footerType == GridColumn::FooterSum));
            drawCell(QRectF(pc.x, y, pc.width, lineH), m_grid->footerText(pos), align, boldFont, QColor(), footerFill,
                     false);
        }
        y += lineH;
    }
    // Footer of the last page; the count returned includes every page started, at least 1.
    drawPageFooter();
    painter.end();
    return pages;
}

void GridPrinter::preview(QWidget *parent)
{
    // A set handler replaces the dialog entirely and no printer is created.
    if (handlerSlot()) {
        handlerSlot()(*this);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(&printer);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(tr("打印预览"));
    // The dialog asks for a full render each time it refreshes; a failure is reported only when it
    // carries a message.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter *p) {
        QString error;
        if (render(p, &error) < 0 && !error.isEmpty())
            showDbError(tr("打印失败："), error);
    });
    // The PDF action goes on the first tool bar found in the dialog; without one the preview still
    // works.
    if (QToolBar *bar = dlg.findChild<QToolBar *>()) {
        // Saving a PDF straight from the preview.
        bar->addSeparator();
        QAction *pdf = bar->addAction(tr("保存为PDF"));
        pdf->setObjectName(QStringLiteral("actSavePdf"));
        QObject::connect(pdf, &QAction::triggered, &dlg, [this, &dlg] {
            // Suggests the title plus .pdf as the name; a cancelled dialog gives an empty name and
            // nothing is written.
            const QString file = FileDialogService::instance().saveFile(&dlg, tr("保存为PDF"), m_title + QStringLiteral(".pdf"),
                                                                        tr("PDF文件 (*.pdf)"));
            if (file.isEmpty())
                return;
            QString error;
            if (!renderToPdf(file, &error))
                ShowMess(tr("保存PDF失败：") + error, MsgError);
        });
    }
    dlg.resize(900, 700);
    dlg.exec();
}

} // namespace toreval
