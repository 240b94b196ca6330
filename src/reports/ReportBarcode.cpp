/*
 * Encodes text as a Code 128 or QR symbol through zint's vector output and keeps only the dark
 * rectangles, in module units. drawBarcode then scales those rectangles onto a target rectangle
 * with a QPainter. encodeBarcode fills the BarcodeSymbol that drawBarcode reads, and a symbol
 * whose ok is false draws nothing. Text under Code 128 bars is drawn by Qt in the caller's font,
 * not by zint.
 */
#include "ReportBarcode.h"

#include <QFontMetricsF>
#include <QPainter>

#include <zint.h>

#include <memory>

namespace toreval {

BarcodeSymbol encodeBarcode(BarcodeSymbol::Type type, const QString &data)
{
    BarcodeSymbol result;
    result.type = type;
    if (data.isEmpty()) {
        result.error = QStringLiteral("条码内容为空");
        return result;
    }
    // The unique_ptr with ZBarcode_Delete frees the zint symbol on every return path, the error
    // returns included.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        result.error = QStringLiteral("条码库无法分配内存");
        return result;
    }
    symbol->symbology = type == BarcodeSymbol::QRCode ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the text is drawn by us, in the object's font
    symbol->output_options |= BARCODE_QUIET_ZONES; // the symbol brings its own margin inside the box
    if (type == BarcodeSymbol::QRCode)
        symbol->option_1 = 2; // error correction level M

    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                                                     int(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings and still count as success. zint's own message is
    // preferred, with a fixed text when errtxt is empty.
    if (rc >= ZINT_ERROR || !symbol->vector) {
        result.error = QString::fromUtf8(symbol->errtxt);
        if (result.error.isEmpty())
            result.error = QStringLiteral("条码无法编码");
        return result;
    }
    // The vector's width and height, and every bar taken from it, stay in module units;
    // drawBarcode scales them to the target.
    result.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next) {
        if (r->colour <= 0 || r->colour == 7) // foreground or black
            result.bars.append(QRectF(r->x, r->y, r->width, r->height));
    }
    result.text = data;
    // A zero-sized vector is treated as a failure even when zint reported success.
    result.ok = result.size.width() > 0 && result.size.height() > 0;
    if (!result.ok)
        result.error = QStringLiteral("条码无法编码");
    return result;
}

void drawBarcode(QPainter &painter, const QRectF &target, const BarcodeSymbol &symbol, bool showText, const QFont &font)
{
    if (!symbol.ok || target.width() <= 0 || target.height() <= 0)
        return;
    // save() and restore() on every path keep the caller's pen, font and render hints unchanged.
    painter.save();
    // Antialiasing is turned off so that bars are filled with hard edges instead of blended ones.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    const QColor dark(Qt::black);

    if (symbol.type == BarcodeSymbol::QRCode || symbol.text.isEmpty() || !showText) {
        // Square symbols (QR) and bars without text.
        double sx = target.width() / symbol.size.width();
        double sy = target.height() / symbol.size.height();
        QPointF origin = target.topLeft();
        if (symbol.type == BarcodeSymbol::QRCode) {
            // Taking the smaller scale keeps the QR symbol square. For example, a 100×60 target
            // and a 25×25 symbol give sx 4 and sy 2.4; both become 2.4, so the symbol is 60×60 and
            // shifted 20 to the right.
            const double s = qMin(sx, sy);
            sx = sy = s;
            origin += QPointF((target.width() - s * symbol.size.width()) / 2,
                              (target.height() - s * symbol.size.height()) / 2);
        }
        for (const QRectF &bar : symbol.bars)
            painter.fillRect(QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy, bar.width() * sx,
                                    bar.height() * sy),
                             dark);
        painter.restore();
        return;
    }

    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    // The text strip takes the font height but at most half the target, and the bars stretch into
    // the rest. In a target 40 high, a 12-high font leaves 28 for the bars; a 30-high font is cut
    // to 20, leaving 20.
    const double textHeight = qMin(metrics.height(), target.height() / 2);
    const double barsHeight = target.height() - textHeight;
    const double sx = target.width() / symbol.size.width();
    // The vertical scale is set apart from the horizontal one, so bars fill their strip whatever
    // the target's shape.
    const double sy = barsHeight / symbol.size.height();
    for (const QRectF &bar : symbol.bars)
        painter.fillRect(QRectF(target.x() + bar.x() * sx, target.y() + bar.y() * sy, bar.width() * sx,
                                bar.height() * sy),
                         dark);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(target.x(), target.y() + barsHeight, target.width(), textHeight),
                     Qt::AlignHCenter | Qt::AlignVCenter, symbol.text);
    painter.restore();
}

} // namespace toreval
