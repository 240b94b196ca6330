#pragma once

#include <QString>
#include <QStringList>

namespace toreval {

// Kinds of numeric display format kept in the login state.
enum class DisplayKind : int {
    Quantity = 1, // quantities and the user-defined numeric fields
    Price = 2,    // unit prices
    Amount = 3,   // original value, residual value, totals
};

// Display format for a number of decimals and a kind (1 quantity, 2 unit price, 3 amount).
// Kind 1: "0." followed by one "#" per decimal. Kinds 2 and 3: "￥,0." followed by "0" for
// decimal positions 1 and 2 and "#" for positions 3 and up. Any other kind: the empty text.
QString makeDisplayFormat(int decimals, int kind);

// Formats a number with a FormatFloat-style pattern:
//   "0"   digit, always shown (leading/trailing zeros are padded up to the outermost "0");
//   "#"   digit, shown only when significant;
//   "."   the decimal point (the first one; it is printed only when a fraction digit follows);
//   ","   before the decimal point: thousands separators in the integer part;
//   ";"   separates the sections positive;negative;zero. A value printed with the negative
//         section gets no minus sign of its own; with a single section (or an empty negative
//         section) a negative value gets a leading "-". A value that rounds to zero uses the
//         zero section when there is one, else the positive section, never with a sign;
//   '...' or "..." quoted literal text; any other character is copied as it stands.
// Rounding is decimal, half away from zero at the last shown digit, on the value's first 15
// significant digits (2.675 with "0.00" gives "2.68"). An empty pattern gives the shortest
// plain text of the value with up to 15 significant digits.
QString formatNumber(double value, const QString &pattern);

// Splits a display pattern at ";" outside quoted text (the quotes stay in the sections).
QStringList splitFormatSections(const QString &pattern);

} // namespace toreval
