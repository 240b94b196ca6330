#pragma once
// Code 128 and QR symbols drawn from zint's vector output.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace toreval {

struct BarcodeSymbol
{
    enum Type { Code128, QRCode };

    Type type = Code128;
    bool ok = false;
    QString error;
    QSizeF size;         // in modules (zint's vector units)
    QList<QRectF> bars;  // dark rectangles, in modules, origin at the symbol's top-left
    QString text;        // the human-readable text (Code 128)
};

// Encodes UTF-8 data. An empty text or data the symbology cannot hold gives ok == false.
BarcodeSymbol encodeBarcode(BarcodeSymbol::Type type, const QString &data);

// Draws the symbol into `target` (device coordinates): a QR symbol keeps its square shape and
// is centred; Code 128 fills the width, with the text under the bars when `showText`.
void drawBarcode(QPainter &painter, const QRectF &target, const BarcodeSymbol &symbol, bool showText,
                 const QFont &font);

} // namespace toreval
