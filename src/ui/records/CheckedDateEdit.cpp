/*
 * Pairs a check box with a date editor and reports any change to either through changed. The
 * m_loading flag tells loading from editing: setDate and setStoredDate set it around their writes,
 * so a loaded date does not tick the box, while a date the user picks or types does.
 */
#include "CheckedDateEdit.h"

#include "core/EmptyDate.h"
#include "ui/common/DateTyping.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>

namespace toreval {

CheckedDateEdit::CheckedDateEdit(QWidget *parent) : QWidget(parent)
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("chkDate"));
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dateEdit"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_date->setMinimumDate(QDate(1900, 1, 1));
    // Wide enough for the text "0000-00-00" plus 44 pixels of room.
    m_date->setMinimumWidth(m_date->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 44);
    EnableDateTyping(m_date);
    h->addWidget(m_check);
    h->addWidget(m_date, 1);
    // Focus that reaches the widget, by Tab or through a buddy label, lands on the check box.
    setFocusProxy(m_check);
    connect(m_check, &QCheckBox::toggled, this, &CheckedDateEdit::changed);
    // An unchecked date is only a suggestion: shown in grey.
    auto shade = [this](bool on) {
        QPalette p = m_date->palette();
        p.setColor(QPalette::Text, palette().color(on ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        m_date->setPalette(p);
    };
    connect(m_check, &QCheckBox::toggled, this, shade);
    // The box starts unchecked, so the date starts grey.
    shade(false);
    connect(m_date, &QDateEdit::dateChanged, this, &CheckedDateEdit::changed);
    // Changing the date by hand ticks the box, as the old pickers did.
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (!m_loading)
            m_check->setChecked(true);
    });
}

bool CheckedDateEdit::isChecked() const
{
    return m_check->isChecked();
}

void CheckedDateEdit::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

QDate CheckedDateEdit::date() const
{
    return m_date->date();
}

void CheckedDateEdit::setDate(const QDate &date)
{
    m_loading = true;
    m_date->setDate(date);
    m_loading = false;
}

QDate CheckedDateEdit::checkedDate() const
{
    return m_check->isChecked() ? m_date->date() : QDate();
}

void CheckedDateEdit::setStoredDate(const QVariant &stored, const QDate &today)
{
    QDate d;
    // A date value is taken as it is. Any other non-null value is read as text and its first ten
    // characters are parsed as yyyy-MM-dd; a null or unparseable value stays invalid.
    if (stored.typeId() == QMetaType::QDate || stored.typeId() == QMetaType::QDateTime)
        d = stored.toDate();
    else if (!stored.isNull())
        d = QDate::fromString(stored.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    m_loading = true;
    // An invalid date, or one that isShownEmpty treats as empty, is shown as today with the box
    // cleared. No date is then written unless the user ticks the box or changes the date.
    if (!d.isValid() || isShownEmpty(d)) {
        m_date->setDate(today);
        m_check->setChecked(false);
    } else {
        m_date->setDate(d);
        m_check->setChecked(true);
    }
    m_loading = false;
}

} // namespace toreval
