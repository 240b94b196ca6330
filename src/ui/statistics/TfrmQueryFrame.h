#pragma once
// The frame of the query windows that filter by many fields of a record and of its asset: the
// statistics frame with a filter grid of text boxes, code-list boxes (refilled when they get
// the focus), the department and category boxes and date ranges whose pickers carry their own
// ticks; "打印" drops down its two formats. A window adds its filters in the order their
// conditions enter the statement and reads them back with criteria().
#include "TfrmStatFrame.h"

#include "db/QueryStore.h"

#include <optional>

class QCheckBox;
class QGridLayout;
class QMenu;

namespace toreval {

class TickedDate;

class TfrmQueryFrame : public TfrmStatFrame
{
    Q_OBJECT
public:
    // The display formats of the options (two decimals while the options give none).
    static QString quantityFormat();
    static QString priceFormat();
    static QString amountFormat();

public slots:
    void miPrint1Click(); // template report with the period text, not while empty
    void miPrint2Click(); // the grid printed with the caption and the period text

protected:
    TfrmQueryFrame(const QString &caption, const QString &layoutKey, const QString &templateName, QWidget *parent);

    static void placeWindow(QWidget *w);

    enum class Trim { Trimmed, Untrimmed };
    // A text box; its trimmed (or untrimmed) text, when not blank, gives the criterion.
    QLineEdit *addText(const char *name, const QString &label, const QueryField &column, QueryCriterion::Op op,
                       Trim trim = Trim::Trimmed, const QueryField &column2 = {});
    // An editable box whose list is refilled from a code list each time it gets the focus.
    QComboBox *addCodeBox(const char *name, const QString &label, const QString &kind, const QueryField &column,
                          QueryCriterion::Op op, const QueryField &column2 = {});
    // The department box of the frame (filled by the operator's scope).
    QComboBox *addDept(const QString &label, const QueryField &column, QueryCriterion::Op op,
                       const QueryField &column2 = {});
    // The category box with its button.
    QLineEdit *addCategory(const QString &label, const QueryField &column, QueryCriterion::Op op);
    // A date range of two ticked pickers, from-picker set to the first day of this month and
    // to-picker to today, both unticked. With boxName a tick box enables the range (the
    // pickers are then ticked) and, while ticked, always gives both bounds, an unticked picker
    // standing for 1900-08-14 or 3000-08-14; without it each ticked picker adds its bound.
    void addDateRange(const QString &label, const char *fromName, const char *toName, const QueryField &column,
                      const char *boxName = nullptr);
    // A month picker (dtpDate) set to today.
    QDateEdit *addMonth(const QString &label);

    // A grid column; a footer text column gets "合  计".
    static GridColumn column(const char *field, const QString &title, int width = 90,
                             int footer = GridColumn::FooterNone);
    // Sets the display (and footer) format of the columns whose fields are named.
    void setFormats(const QList<QPair<const char *, QString>> &formats);
    // Opens a window of this family modally.
    template <class W> static void run(QWidget *parent);

    // The criteria of the filters, in the order they were added.
    QList<QueryCriterion> criteria() const;
    // The period text of the first date range (empty when the window has none).
    QString periodText() const;
    // Runs a record statement into the grid.
    bool openStatement(const RowSource &st);

    QList<QPair<QString, QString>> reportTexts() const override;
    QString reportTemplate() const override { return m_template; }
    void tbPrintClick() override { miPrint1Click(); }

    // Whether the print formats carry the period text (the accessories window has no dates).
    bool m_periodInPrint = true;
    // Whether format one sets MemoDate (the detail statistics set no report texts).
    bool m_periodInReport = true;

private:
    struct Filter
    {
        QWidget *control = nullptr;
        QueryField column;
        QueryField column2;
        QueryCriterion::Op op = QueryCriterion::Contains;
        bool untrimmed = false;
        // date ranges
        TickedDate *from = nullptr;
        TickedDate *to = nullptr;
        QCheckBox *box = nullptr;
    };
    void place(const QString &label, QWidget *control, int span = 1);
    QString textOf(const Filter &f) const;

    QGridLayout *m_grid;
    int m_cell = 0;
    QList<Filter> m_filters;
    QString m_template;
    QMenu *m_printMenu = nullptr;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QHash<QObject *, QString> m_codeKinds;
};

template <class W> void TfrmQueryFrame::run(QWidget *parent)
{
    W w(parent);
    placeWindow(&w);
    w.exec();
}

} // namespace toreval
