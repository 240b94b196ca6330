#pragma once
// "资产统计分析图表": the register grouped by one dimension (category, name, acquisition type,
// department, state of use, location or custodian) with each group's quantity, values,
// accumulated depreciation, net value and summed depreciation rate for a chosen month, as a list
// and as a pie chart of accumulated depreciation. Small slices are gathered into "其他" so that
// the chart stays readable with many groups.
#include "ui/common/GridColumn.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QListWidget;
class QPieSeries;
class QPushButton;
class QTabWidget;

namespace toreval {

class DataGrid;

class TfrmCltStatCx : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCltStatCx(QWidget *parent = nullptr);
    // Opens the window modally (command 401).
    static void Execute(QWidget *parent);
    static QList<GridColumn> defaultColumns();

    DataGrid *grid() const { return m_grid; }
    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_chartView; }
    QString panelText(int panel) const;

    // The slices shown for groups (name, value): each group of at least minShare of the whole
    // keeps its slice, the rest are gathered into one slice "其他" when there are more than
    // maxSlices groups.
    static QList<QPair<QString, double>> chartSlices(const QList<QPair<QString, double>> &groups,
                                                     int maxSlices = 12, double minShare = 0.02);
    // Which slices of a pie keep their label outside it, so that no two labels overlap: the
    // pie starts at twelve o'clock and runs clockwise; a label of the given width (px) and
    // lineHeight sits beside the point at labelRadius from the centre, in the middle of its
    // slice. Larger slices keep theirs first; the legend still names every slice.
    static QList<bool> visibleLabels(const QList<double> &values, const QList<double> &widths, double labelRadius,
                                     double lineHeight);

    // Tests replace the chart's print preview (null restores it).
    using ChartPreview = std::function<void(QChartView *)>;
    static void setChartPreviewHandler(ChartPreview handler);

public slots:
    void btnCXClick();  // 查询
    void btnDYClick();  // 打印 of the filter row: the chart or the list
    void Button1Click(); // 打印 under the dimensions: the analysis report
    void tbPrintClick(); // the list report with the month
    void tbSetClick();

private:
    void fillChart();
    void placeLabels();
    int position() const;
    QString dimensionText() const;

    QListWidget *ListBox1;
    QPushButton *Button1;
    QDateEdit *dtpDate;
    QCheckBox *CheckBox1;
    QPushButton *btnDY;
    QPushButton *btnCX;
    QTabWidget *m_pages;
    DataGrid *m_grid;
    QChart *m_chart;
    QChartView *m_chartView;
    QPieSeries *m_series;
    QLabel *m_panels[4];
    QString m_queriedMonth;
};

} // namespace toreval
