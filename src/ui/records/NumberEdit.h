#pragma once
// A number field: while it has the focus it shows the plain number to edit,
// otherwise the number in its display format ("￥,0.00", "0.##"). The value
// is kept rounded to the field's decimals; valueChanged follows every change,
// typed or set. The value given to setValue is kept as well, unrounded, for as
// long as the field shows it: a stored value with more decimals than the field
// takes is written back as it was unless the user changes it.
#include <QLineEdit>

namespace toreval {

class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    // The value last set, unrounded, while the field still shows it; otherwise value().
    double exactValue() const;
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    void setDisplayFormat(const QString &format);
    QString displayFormat() const { return m_format; }

signals:
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showValue();
    QString plainText() const;
    double rounded(double v) const;

    double m_value = 0;
    double m_set = 0; // the value last given to setValue
    int m_decimals = 4;
    QString m_format;
    bool m_showing = false;
};

} // namespace toreval
