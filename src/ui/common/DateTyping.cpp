/*
 * Turns what the user types into a QDateEdit into a whole date. parseTypedDate picks the accepted
 * shapes from the box's display format (full date, year and month, or year only) and fills the
 * missing day or month from the box's current date; typedDateComplete tells when no further digit
 * can follow. DateTypingFilter watches both the box and its inner line edit. It gathers date
 * characters in m_typed and shows them raw. When the text is complete, the focus leaves or another
 * key is pressed, it parses them and restores the box's own text. EnableDateTyping installs at
 * most one filter per box.
 */
#include "DateTyping.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

namespace toreval {

namespace {
enum class DateParts { YearMonthDay, YearMonth, Year };

// The finest part in the format decides: any 'd' means a full date, else any 'M' means year and
// month, else year only; "yyyy-MM" gives YearMonth.
DateParts partsOf(const QString &displayFormat)
{
    if (displayFormat.contains(QLatin1Char('d')))
        return DateParts::YearMonthDay;
    if (displayFormat.contains(QLatin1Char('M')))
        return DateParts::YearMonth;
    return DateParts::Year;
}
} // namespace

QDate parseTypedDate(const QString &text, const QString &displayFormat, const QDate &current)
{
    static const QRegularExpression ymdSeparated(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})$"));
    static const QRegularExpression ymdCompact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression ymSeparated(QStringLiteral("^(\\d{4})[-/](\\d{1,2})$"));
    static const QRegularExpression ymCompact(QStringLiteral("^(\\d{4})(\\d{2})$"));
    static const QRegularExpression yOnly(QStringLiteral("^(\\d{4})$"));
    const QString t = text.trimmed();
    const DateParts parts = partsOf(displayFormat);
    QRegularExpressionMatch m;
    switch (parts) {
    case DateParts::YearMonthDay:
        m = ymdSeparated.match(t);
        if (!m.hasMatch())
            m = ymdCompact.match(t);
        if (!m.hasMatch())
            return QDate();
        // Out-of-range parts give an invalid QDate, so "2024-02-30" yields an invalid date that
        // finish then ignores.
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    case DateParts::YearMonth: {
        m = ymSeparated.match(t);
        if (!m.hasMatch())
            m = ymCompact.match(t);
        if (!m.hasMatch())
            return QDate();
        const QDate first(m.captured(1).toInt(), m.captured(2).toInt(), 1);
        if (!first.isValid())
            return QDate();
        // Keeps the current day where the month has it: current 2024-01-31 and typed "2024-02"
        // give first 2024-02-01 with 29 days, so 2024-02-29; with no valid current date the day is
        // 1.
        const int day = current.isValid() ? qMin(current.day(), first.daysInMonth()) : 1;
        return QDate(first.year(), first.month(), day);
    }
    case DateParts::Year: {
        m = yOnly.match(t);
        if (!m.hasMatch())
            return QDate();
        const int year = m.captured(1).toInt();
        if (!current.isValid())
            return QDate(year, 1, 1);
        // Current 2024-02-29 and typed "2023" give a month of 28 days, so 2023-02-28.
        const QDate first(year, current.month(), 1);
        return QDate(year, current.month(), qMin(current.day(), first.daysInMonth()));
    }
    }
    return QDate();
}

bool typedDateComplete(const QString &text, const QString &displayFormat)
{
    // A separated full date counts as complete only with a two-digit day, since "2024-3-1" can
    // still grow into "2024-3-15"; compact input needs all eight digits.
    static const QRegularExpression ymd(QStringLiteral("^\\d{4}[-/]\\d{1,2}[-/]\\d{2}$|^\\d{8}$"));
    static const QRegularExpression ym(QStringLiteral("^\\d{4}[-/]\\d{2}$|^\\d{6}$"));
    static const QRegularExpression y(QStringLiteral("^\\d{4}$"));
    switch (partsOf(displayFormat)) {
    case DateParts::YearMonthDay:
        return ymd.match(text).hasMatch();
    case DateParts::YearMonth:
        return ym.match(text).hasMatch();
    case DateParts::Year:
        return y.match(text).hasMatch();
    }
    return false;
}

namespace {

// Watches one date box: while the user types a date, the typed text is shown as it
// stands and taken as a whole once it is complete.
class DateTypingFilter : public QObject
{
public:
    explicit DateTypingFilter(QDateEdit *edit) : QObject(edit), m_edit(edit)
    {
        // The box's line edit; without one the filter lets every event pass (see eventFilter).
        m_line = edit->findChild<QLineEdit *>();
        edit->installEventFilter(this);
        if (m_line)
            m_line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_line)
            return false;
        if (watched == m_line) {
            // A click into the text picks a part of the date to change on its own.
            if (event->type() == QEvent::MouseButtonPress)
                m_entered = false;
            return false;
        }
        if (watched != m_edit)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            m_typed.clear();
            // Typing right after entering the box replaces the whole date, even when the box
            // has since selected only one part of it (as it does when its date is set while
            // it has the focus).
            m_entered = true;
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Selection is deferred to the event loop so it runs after the box has handled the
            // focus itself; coming back from the calendar pop-up keeps the selection as it is.
            if (reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->selectAll(); });
            return false;
        }
        case QEvent::FocusOut:
            finish();
            return false;
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }

private:
    bool wholeTextSelected() const
    {
        return m_line->hasSelectedText() && m_line->selectedText() == m_line->text();
    }

    bool keyPress(QKeyEvent *e)
    {
        const QString text = e->text();
        const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const QChar c = text.size() == 1 ? text.at(0) : QChar();
        const bool dateChar = plain && (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('/'));
        const bool entered = m_entered;
        m_entered = false;
        // Only a digit starts typing, and only right after entering the box or with the whole date
        // selected; once typing, digits, '-' and '/' are added. Keys with Ctrl, Alt or Meta never
        // count.
        if (dateChar && (typing() || ((entered || wholeTextSelected()) && c.isDigit()))) {
            // Capped at ten characters, the length of "yyyy-MM-dd"; further characters are
            // swallowed.
            if (m_typed.size() < 10)
                m_typed += c;
            show(m_typed);
            // The eighth digit of "20240315" completes the date and takes it at once.
            if (typedDateComplete(m_typed, m_edit->displayFormat()))
                finish();
            // Swallowed, so the box does not also apply the key to its selected part.
            return true;
        }
        if (!typing())
            return false;
        switch (e->key()) {
        case Qt::Key_Backspace:
            m_typed.chop(1);
            if (m_typed.isEmpty())
                cancel();
            else
                show(m_typed);
            return true;
        case Qt::Key_Escape:
            cancel();
            return true;
        default:
            // Enter, Tab, arrows and everything else: take what was typed first.
            finish();
            // The key still reaches the box, so Enter, Tab or an arrow acts on the date just
            // taken.
            return false;
        }
    }

    bool typing() const { return !m_typed.isEmpty(); }

    void show(const QString &text)
    {
        const QSignalBlocker block(m_line);
        m_line->setText(text);
        m_line->setCursorPosition(text.size());
    }

    void finish()
    {
        if (!typing())
            return;
        // The typed text is cleared before setDate, so a nested call to finish during the box's
        // own handling finds nothing to take.
        const QString typed = m_typed;
        m_typed.clear();
        const QDate d = parseTypedDate(typed, m_edit->displayFormat(), m_edit->date());
        // An invalid date, or one outside the box's range, leaves the date unchanged, and
        // restoreText shows the old one.
        if (d.isValid() && d >= m_edit->minimumDate() && d <= m_edit->maximumDate())
            m_edit->setDate(d);
        restoreText();
    }

    void cancel()
    {
        m_typed.clear();
        restoreText();
        // With the whole date selected again, the next digit starts a new typing.
        m_edit->selectAll();
    }

    // Shows the box's date again in its own format (an invalid typed date is dropped).
    void restoreText()
    {
        const QSignalBlocker block(m_line);
        m_line->setText(m_edit->date().toString(m_edit->displayFormat()));
    }

    QDateEdit *m_edit;
    QLineEdit *m_line = nullptr;
    QString m_typed;
    // True from focus-in until the first key press or a click into the text.
    bool m_entered = false;
};

} // namespace

void EnableDateTyping(QDateEdit *edit)
{
    // The property keeps a second filter off the same box; the filter is a child of the box and
    // goes with it.
    if (!edit || edit->property("toreval_dateTyping").toBool())
        return;
    edit->setProperty("toreval_dateTyping", true);
    new DateTypingFilter(edit);
}

} // namespace toreval
