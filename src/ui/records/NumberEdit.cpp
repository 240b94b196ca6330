/*
 * A line edit that holds a double. m_value is the value rounded to m_decimals and m_set is the raw
 * value last given to setValue; showValue chooses plain or formatted text according to focus and
 * read-only state.
 */
#include "NumberEdit.h"

#include "core/DisplayFormat.h"

#include <QRegularExpressionValidator>

#include <cmath>

namespace toreval {

NumberEdit::NumberEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setDecimals(4);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const double v = text.trimmed().isEmpty() ? 0.0 : text.trimmed().toDouble(&ok);
        if (!ok && !text.trimmed().isEmpty() && text.trimmed() != QLatin1String("-") &&
            text.trimmed() != QLatin1String("."))
            return;
        const double r = rounded(ok ? v : 0.0);
        if (r != m_value) {
            m_value = r;
            emit valueChanged(m_value);
        }
    });
    showValue();
}

double NumberEdit::rounded(double v) const
{
    if (!std::isfinite(v))
        return 0;
    // Example with 4 decimals: 1.23456 becomes 12345.6, rounds to 12346 and comes back as 1.2346.
    // Non-finite input gives 0.
    const double f = std::pow(10.0, m_decimals);
    return std::round(v * f) / f;
}

void NumberEdit::setDecimals(int decimals)
{
    m_decimals = qBound(0, decimals, 8);
    // Allows an optional minus, up to 15 integer digits and at most m_decimals decimals, with the
    // decimals clamped to 0..8.
    const QString pattern = m_decimals > 0 ? QStringLiteral("-?\\d{0,15}(\\.\\d{0,%1})?").arg(m_decimals)
                                           : QStringLiteral("-?\\d{0,15}");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), this));
}

void NumberEdit::setValue(double value)
{
    m_set = std::isfinite(value) ? value : 0;
    const double r = rounded(value);
    const bool changed = r != m_value;
    m_value = r;
    showValue();
    if (changed)
        emit valueChanged(m_value);
}

double NumberEdit::exactValue() const
{
    // Example with 4 decimals: after setValue(1.23456) the value is 1.2346 and this returns
    // 1.23456. Once the user types 2, 1.23456 no longer rounds to the value, so this returns 2.
    return rounded(m_set) == m_value ? m_set : m_value;
}

void NumberEdit::setDisplayFormat(const QString &format)
{
    m_format = format;
    showValue();
}

QString NumberEdit::plainText() const
{
    // Example: 1.5 with 4 decimals prints as "1.5000" and loses its trailing zeros to become
    // "1.5". A rounded negative zero prints as "-0.0000" and ends as "0".
    QString t = QString::number(m_value, 'f', m_decimals);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

void NumberEdit::showValue()
{
    m_showing = true;
    if (hasFocus() && !isReadOnly())
        setText(plainText());
    else
        setText(formatNumber(m_value, m_format));
    m_showing = false;
}

void NumberEdit::focusInEvent(QFocusEvent *event)
{
    if (!isReadOnly()) {
        setText(plainText());
        selectAll();
    }
    QLineEdit::focusInEvent(event);
}

void NumberEdit::focusOutEvent(QFocusEvent *event)
{
    // The base handler runs first, so hasFocus is already false and showValue picks the formatted
    // text.
    QLineEdit::focusOutEvent(event);
    showValue();
}

} // namespace toreval
