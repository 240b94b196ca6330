/*
 * A date picker paired with a checkbox, so the date counts only while the box is ticked. The
 * constructor lays the two out side by side, and tickedDate() combines their states. Editing the
 * date by hand ticks the box; setting it from code does not.
 */
#include "TickedDate.h"

#include "ui/common/DateTyping.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace toreval {

TickedDate::TickedDate(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_tick = new QCheckBox(this);
    m_tick->setObjectName(name + QStringLiteral("Tick"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(name + QStringLiteral("Edit"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    // The minimum width fits the text of a full date in the display font, plus a fixed margin of
    // 44 pixels.
    m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 44);
    EnableDateTyping(m_date);
    // A date chosen or typed by hand counts: it ticks its picker (setDate does not).
    connect(m_date, &QDateEdit::dateChanged, m_tick, [this] { m_tick->setChecked(true); });
    layout->addWidget(m_tick);
    layout->addWidget(m_date, 1);
    // Focus given to the whole widget goes to the date editor, so tab order and setFocus() land on
    // the editable part.
    setFocusProxy(m_date);
}

bool TickedDate::isTicked() const
{
    return m_tick->isChecked();
}

void TickedDate::setTicked(bool ticked)
{
    m_tick->setChecked(ticked);
}

QDate TickedDate::date() const
{
    return m_date->date();
}

void TickedDate::setDate(const QDate &date)
{
    // The blocker keeps dateChanged quiet, so the tick keeps whatever state it had before.
    const QSignalBlocker block(m_date);
    m_date->setDate(date);
}

std::optional<QDate> TickedDate::tickedDate() const
{
    // An unticked picker yields nothing, whatever date it shows.
    if (!isTicked())
        return std::nullopt;
    return m_date->date();
}

} // namespace toreval
