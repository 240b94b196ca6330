/*
 * Builds the query windows' filter grid on top of the statistics frame and turns its controls back
 * into query criteria. Each add...() helper creates a control, puts it and its label into the grid
 * through place(), and appends a Filter record to m_filters. criteria() walks those records in the
 * same order, so the order of the add calls is the order of the conditions. Code-list boxes are
 * registered in m_codeKinds, and eventFilter() refills them whenever they get the focus. The print
 * button's drop-down offers the template report and a grid printout, and both take the period text
 * from periodText().
 */
#include "TfrmQueryFrame.h"

#include "TickedDate.h"

#include "core/DisplayFormat.h"
#include "ui/common/DateTyping.h"
#include "core/PeriodText.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DeptBox.h"
#include "ui/common/ListToolBar.h"
#include "ui/common/LoginState.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace toreval {

namespace {
// Each grid row holds four label/control pairs, so the grid has eight columns: labels in the even
// ones and controls in the odd ones.
constexpr int kPairsPerRow = 4;
}

TfrmQueryFrame::TfrmQueryFrame(const QString &caption, const QString &layoutKey, const QString &templateName,
                               QWidget *parent)
    : TfrmStatFrame(caption, layoutKey, parent), m_template(templateName)
{
    // The grid lives in its own widget, which is inserted at the front of the frame's filter panel
    // with stretch 1, ahead of the stretch left there by the base constructor. If the panel's
    // layout is not a box layout, the holder is never inserted.
    auto *holder = new QWidget(filterPanel());
    holder->setObjectName(QStringLiteral("filterGrid"));
    m_grid = new QGridLayout(holder);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(4);
    if (auto *box = qobject_cast<QBoxLayout *>(filterPanel()->layout()))
        box->insertWidget(0, holder, 1);

    // "打印" drops down its two formats; the button itself runs the first.
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("pmPrint"));
    QAction *format1 = m_printMenu->addAction(tr("打印格式一"));
    format1->setObjectName(QStringLiteral("miPrint1"));
    QAction *format2 = m_printMenu->addAction(tr("打印格式二"));
    format2->setObjectName(QStringLiteral("miPrint2"));
    connect(format1, &QAction::triggered, this, &TfrmQueryFrame::miPrint1Click);
    connect(format2, &QAction::triggered, this, &TfrmQueryFrame::miPrint2Click);
    // toolButton() returns null when the action has no button on the toolbar, and in that case no
    // drop-down is attached.
    if (QToolButton *button = toolButton(m_toolBar->tbPrint)) {
        button->setMenu(m_printMenu);
        // MenuButtonPopup lets a click on the button body fire tbPrint, which runs format one
        // through the tbPrintClick override, while the arrow opens the menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Keeps the menu enabled only while the print action is, so the two formats follow the
    // query-dependent buttons.
    connect(m_toolBar->tbPrint, &QAction::enabledChanged, m_printMenu, &QWidget::setEnabled);
    resize(1180, 700);
}

// Only FooterText columns get the "合  计" caption; any other footer type keeps the footerValue that
// GridColumn gave it.
GridColumn TfrmQueryFrame::column(const char *field, const QString &title, int width, int footer)
{
    GridColumn c(QLatin1String(field), title, width);
    c.footerType = footer;
    if (footer == GridColumn::FooterText)
        c.footerValue = tr("合  计");
    return c;
}

QString TfrmQueryFrame::quantityFormat()
{
    // Each of these three reads the operator's option on every call, and an empty option falls
    // back to makeDisplayFormat with the kind's own second argument.
    const QString f = LoginState::instance().QtyFormat;
    return f.isEmpty() ? makeDisplayFormat(2, 1) : f;
}

QString TfrmQueryFrame::priceFormat()
{
    const QString f = LoginState::instance().PriceFormat;
    return f.isEmpty() ? makeDisplayFormat(2, 2) : f;
}

QString TfrmQueryFrame::amountFormat()
{
    const QString f = LoginState::instance().AmountFormat;
    return f.isEmpty() ? makeDisplayFormat(2, 3) : f;
}

void TfrmQueryFrame::setFormats(const QList<QPair<const char *, QString>> &formats)
{
    // Without a format of the options the column keeps its own.
    for (const auto &[field, format] : formats)
        if (!format.isEmpty())
            DBGridEh1->setColumnDisplayFormat(QLatin1String(field), format);
}

void TfrmQueryFrame::placeWindow(QWidget *w)
{
    DispFormPos(w, 0);
}

void TfrmQueryFrame::place(const QString &label, QWidget *control, int span)
{
    // m_cell counts the pairs placed so far. When the control's span does not fit in the rest of
    // the row, m_cell jumps to the next row. For example, with m_cell 3 and span 2, 3%4+2 = 5 > 4,
    // so m_cell becomes 4. That gives row 1, column 0, and the control covers grid columns 1 to 3
    // (span*2-1 = 3). Afterwards m_cell is 6.
    if (m_cell % kPairsPerRow + span > kPairsPerRow)
        m_cell += kPairsPerRow - m_cell % kPairsPerRow;
    const int row = m_cell / kPairsPerRow;
    const int col = (m_cell % kPairsPerRow) * 2;
    // A label is added even when its text is empty (a date range with a tick box passes an empty
    // caption). setBuddy sends the label's mnemonic focus to the control.
    auto *l = new QLabel(label, m_grid->parentWidget());
    l->setBuddy(control);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_grid->addWidget(l, row, col);
    m_grid->addWidget(control, row, col + 1, 1, span * 2 - 1);
    m_cell += span;
}

QLineEdit *TfrmQueryFrame::addText(const char *name, const QString &label, const QueryField &column,
                                   QueryCriterion::Op op, Trim trim, const QueryField &column2)
{
    auto *e = new QLineEdit(m_grid->parentWidget());
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(110);
    place(label, e);
    // Only a box named "edtCode" becomes the base frame's edtCode, which displayFilter() then
    // reads. Any other name leaves edtCode as it was.
    if (qstrcmp(name, "edtCode") == 0)
        edtCode = e;
    Filter f;
    f.control = e;
    f.column = column;
    f.column2 = column2;
    f.op = op;
    // An untrimmed box still gives no criterion when its text is blank; only a non-blank text
    // keeps its surrounding spaces.
    f.untrimmed = trim == Trim::Untrimmed;
    m_filters << f;
    return e;
}

QComboBox *TfrmQueryFrame::addCodeBox(const char *name, const QString &label, const QString &kind,
                                      const QueryField &column, QueryCriterion::Op op, const QueryField &column2)
{
    auto *c = new QComboBox(m_grid->parentWidget());
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(110);
    // The filter is installed on both the combo and its line edit, because an editable combo
    // passes the focus to its line edit. Both are mapped to the same kind, so eventFilter() can
    // resolve either one.
    c->installEventFilter(this);
    if (c->lineEdit())
        c->lineEdit()->installEventFilter(this);
    m_codeKinds.insert(c, kind);
    if (c->lineEdit())
        m_codeKinds.insert(c->lineEdit(), kind);
    place(label, c);
    Filter f;
    f.control = c;
    f.column = column;
    f.column2 = column2;
    f.op = op;
    m_filters << f;
    return c;
}

QComboBox *TfrmQueryFrame::addDept(const QString &label, const QueryField &column, QueryCriterion::Op op,
                                   const QueryField &column2)
{
    // Sets the base frame's cbbUseDept, so finishSetup() fills this box by the operator's scope
    // and displayFilter() reads it.
    cbbUseDept = new QComboBox(m_grid->parentWidget());
    cbbUseDept->setObjectName(QStringLiteral("cbbUseDept"));
    cbbUseDept->setEditable(true);
    cbbUseDept->setInsertPolicy(QComboBox::NoInsert);
    cbbUseDept->setMinimumWidth(110);
    place(label, cbbUseDept);
    Filter f;
    f.control = cbbUseDept;
    f.column = column;
    f.column2 = column2;
    f.op = op;
    m_filters << f;
    return cbbUseDept;
}

QLineEdit *TfrmQueryFrame::addCategory(const QString &label, const QueryField &column, QueryCriterion::Op op)
{
    // Sets the base edttype and btnType, so the base btnTypeClick() writes the picked category
    // into this box.
    auto *holder = new QWidget(m_grid->parentWidget());
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    edttype = new QLineEdit(holder);
    edttype->setObjectName(QStringLiteral("edttype"));
    btnType = new QToolButton(holder);
    btnType->setObjectName(QStringLiteral("btnType"));
    btnType->setText(QStringLiteral("…"));
    btnType->setToolTip(tr("选择资产类别"));
    connect(btnType, &QToolButton::clicked, this, &TfrmStatFrame::btnTypeClick);
    row->addWidget(edttype, 1);
    row->addWidget(btnType);
    place(label, holder);
    Filter f;
    f.control = edttype;
    f.column = column;
    f.op = op;
    m_filters << f;
    return edttype;
}

void TfrmQueryFrame::addDateRange(const QString &label, const char *fromName, const char *toName,
                                  const QueryField &column, const char *boxName)
{
    auto *holder = new QWidget(m_grid->parentWidget());
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    Filter f;
    f.column = column;
    // The pickers' own ticks decide which bounds apply. From-picker starts on the first day of the
    // current month and to-picker on today.
    f.from = new TickedDate(QLatin1String(fromName), holder);
    f.to = new TickedDate(QLatin1String(toName), holder);
    const QDate today = QDate::currentDate();
    f.from->setDate(QDate(today.year(), today.month(), 1));
    f.to->setDate(today);
    QString caption = label;
    // With a tick box, both pickers are ticked but disabled until the box is checked. The lambda
    // captures the picker pointers because f is copied into m_filters.
    if (boxName) {
        f.box = new QCheckBox(label + tr("自"), holder);
        f.box->setObjectName(QLatin1String(boxName));
        f.from->setTicked(true);
        f.to->setTicked(true);
        f.from->setEnabled(false);
        f.to->setEnabled(false);
        TickedDate *from = f.from;
        TickedDate *to = f.to;
        connect(f.box, &QCheckBox::toggled, this, [from, to](bool on) {
            from->setEnabled(on);
            to->setEnabled(on);
        });
        row->addWidget(f.box);
        // The tick box's own text carries the label followed by "自", so the grid label is left
        // empty.
        caption.clear();
    } else {
        row->addWidget(new QLabel(tr("自"), holder));
    }
    row->addWidget(f.from);
    row->addWidget(new QLabel(tr("至"), holder));
    row->addWidget(f.to);
    row->addStretch(1);
    // A date range always takes two pairs, which is half a row.
    place(caption, holder, 2);
    m_filters << f;
}

QDateEdit *TfrmQueryFrame::addMonth(const QString &label)
{
    // No Filter is recorded for the month picker, so it adds no criterion; it only sets the base
    // dtpDate.
    dtpDate = new QDateEdit(m_grid->parentWidget());
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM"));
    dtpDate->setCalendarPopup(false);
    dtpDate->setDate(QDate::currentDate());
    EnableDateTyping(dtpDate);
    place(label, dtpDate);
    return dtpDate;
}

// Only line edits and combos give text; any other control counts as blank. Text that is blank
// after trimming returns an empty string, and criteria() then skips the filter.
QString TfrmQueryFrame::textOf(const Filter &f) const
{
    QString text;
    if (auto *e = qobject_cast<QLineEdit *>(f.control))
        text = e->text();
    else if (auto *c = qobject_cast<QComboBox *>(f.control))
        text = c->currentText();
    if (text.trimmed().isEmpty())
        return QString();
    return f.untrimmed ? text : text.trimmed();
}

QList<QueryCriterion> TfrmQueryFrame::criteria() const
{
    QList<QueryCriterion> out;
    for (const Filter &f : m_filters) {
        // A Filter with a from-picker is a date range, and that alone distinguishes it from a text
        // filter.
        if (f.from) {
            if (f.box) {
                if (!f.box->isChecked())
                    continue;
                // Both bounds, an open one standing for the earliest or latest date.
                out << QueryCriterion{f.column, QueryCriterion::AtLeast,
                                      f.from->isTicked() ? f.from->date() : QDate(1900, 8, 14), QString()}
                    << QueryCriterion{f.column, QueryCriterion::AtMost,
                                      f.to->isTicked() ? f.to->date() : QDate(3000, 8, 14), QString()};
            } else {
                // Without a tick box, each picker adds its bound only while it is ticked, so two
                // unticked pickers add nothing.
                if (f.from->isTicked())
                    out << QueryCriterion{f.column, QueryCriterion::AtLeast, f.from->date(), QString()};
                if (f.to->isTicked())
                    out << QueryCriterion{f.column, QueryCriterion::AtMost, f.to->date(), QString()};
            }
            continue;
        }
        const QString text = textOf(f);
        if (text.isEmpty())
            continue;
        // A path picked in the category tree selects the category and its sub-categories,
        // never a sibling whose name begins with the same text.
        if (f.control == edttype && text.startsWith(QLatin1String("\\\\")))
            out << QueryCriterion{f.column, QueryCriterion::InCategory, text, QString()};
        else
            out << QueryCriterion{f.column, f.op, text, f.column2};
    }
    // Filters that are blank or switched off leave no gap, so the list can be shorter than
    // m_filters.
    return out;
}

// Only the first date range in m_filters counts, even when the window has several.
QString TfrmQueryFrame::periodText() const
{
    for (const Filter &f : m_filters)
        if (f.from)
            return makePeriodText(f.from->tickedDate(), f.to->tickedDate());
    return QString();
}

// Returns false when no data module exists; otherwise it returns OpenQuery's result.
bool TfrmQueryFrame::openStatement(const RowSource &st)
{
    TdmData *dm = TdmData::instance();
    if (!dm)
        return false;
    return dm->OpenQuery(st, DBGridEh1);
}

QList<QPair<QString, QString>> TfrmQueryFrame::reportTexts() const
{
    // MemoDate is set only when both flags are true; otherwise the report gets no texts at all.
    if (!m_periodInReport || !m_periodInPrint)
        return {};
    return {{QStringLiteral("MemoDate"), periodText()}};
}

void TfrmQueryFrame::miPrint1Click()
{
    TfrmStatFrame::tbPrintClick(); // nothing while the result is empty
}

void TfrmQueryFrame::miPrint2Click()
{
    // Format two needs only an open grid, unlike format one, which also needs at least one row.
    if (!DBGridEh1->isOpen())
        return;
    if (TdmData *dm = TdmData::instance())
        dm->PrintGrid(DBGridEh1, windowTitle(), 0, QStringLiteral("date"), m_periodInPrint ? periodText() : QString());
}

bool TfrmQueryFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Refills on every FocusIn, not just the first. When the watched object is the combo's line
    // edit, the code climbs to its parent combo.
    if (event->type() == QEvent::FocusIn && m_codeKinds.contains(watched)) {
        QObject *o = watched;
        if (!qobject_cast<QComboBox *>(o))
            o = o->parent();
        if (auto *box = qobject_cast<QComboBox *>(o))
            fillCodeListBox(box, m_codeKinds.value(watched));
    }
    // The event is always passed on to the base filter, so focus handling goes on as usual.
    return TfrmStatFrame::eventFilter(watched, event);
}

} // namespace toreval
