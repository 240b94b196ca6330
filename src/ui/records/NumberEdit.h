#pragma once
// A number field: while it has the focus it shows the plain number to edit,
// otherwise the number in its display format ("￥,0.00", "0.##"). The value
// is kept rounded to the field's decimals; valueChanged follows every change,
// typed or set.
#include <QLineEdit>

namespace toreval {

class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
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
    int m_decimals = 4;
    QString m_format;
    bool m_showing = false;
};

} // namespace toreval
