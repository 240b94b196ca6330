#pragma once
// A date picker with its own tick in front of it: the date counts only while the tick is set.
// The object name is the picker's name (dtpFromDate); the tick is reachable as checkBox().
#include <QDate>
#include <QWidget>

#include <optional>

class QCheckBox;
class QDateEdit;

namespace toreval {

class TickedDate : public QWidget
{
    Q_OBJECT
public:
    explicit TickedDate(const QString &name, QWidget *parent = nullptr);

    bool isTicked() const;
    void setTicked(bool ticked);
    QDate date() const;
    void setDate(const QDate &date);
    // The date while ticked, nothing otherwise.
    std::optional<QDate> tickedDate() const;

    QCheckBox *checkBox() const { return m_tick; }
    QDateEdit *dateEdit() const { return m_date; }

private:
    QCheckBox *m_tick;
    QDateEdit *m_date;
};

} // namespace toreval
