#pragma once
// A date field with a check box in front of it: unchecked means "no date".
// The date stays editable either way; changing it by hand ticks the box, and
// only the box decides whether the date is written.
#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

namespace toreval {

class CheckedDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit CheckedDateEdit(QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    QDate date() const;
    void setDate(const QDate &date);
    // The date when checked, an invalid date otherwise.
    QDate checkedDate() const;
    // Shows a stored date: checked with that date, or unchecked showing today
    // when the stored value counts as no date (below 1901-08-14).
    void setStoredDate(const QVariant &stored, const QDate &today);

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_date; }

signals:
    void changed();

private:
    QCheckBox *m_check;
    QDateEdit *m_date;
    bool m_loading = false;
};

} // namespace toreval
