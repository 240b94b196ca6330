#pragma once
// "固定资产年度折旧统计": every asset in the operator's department scope with its depreciation in
// each month of a chosen year and the year's total, with column sums. "打印" drops down the
// template report ("打印格式一", also the button itself) and the grid print ("打印格式二").
#include "TfrmStatFrame.h"

class QMenu;

namespace toreval {

class TfrmAssetNDzjtj : public TfrmStatFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetNDzjtj(QWidget *parent = nullptr);

    // Opens the window modally (command 408).
    static void Execute(QWidget *parent);

    static QList<GridColumn> defaultColumns();

    QMenu *printMenu() const { return m_printMenu; }

public slots:
    void miPrint1Click(); // "打印格式一": the template report
    void miPrint2Click(); // "打印格式二": the grid itself

protected:
    bool runQuery() override;
    QString reportTemplate() const override { return QStringLiteral("frAssetNDzjtj"); }
    QList<QPair<QString, QString>> reportTexts() const override;
    QString exportSheetName() const override;

private:
    QMenu *m_printMenu;
    int m_queriedYear = 0; // the year of the rows shown
};

} // namespace toreval
