#pragma once
// "固定资产折旧统计": every asset in the operator's department scope with its depreciation of a
// chosen month, its accumulated depreciation and its net value, with column sums; filtered by
// department, category and code, sorted by a click on a title, printed, exported.
#include "TfrmStatFrame.h"

#include <QDate>

namespace toreval {

class TfrmAssetZjtj : public TfrmStatFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetZjtj(QWidget *parent = nullptr);

    // Opens the window modally (command 209).
    static void Execute(QWidget *parent);

    // The grid's built-in columns (used while no layout is stored under "assetzjtj").
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString reportTemplate() const override { return QStringLiteral("frAssetZJtj"); }
    QString exportSheetName() const override;
    // The printout states the month of its figures.
    QList<QPair<QString, QString>> reportTexts() const override;

private:
    QDate m_queriedMonth; // the month of the rows shown
};

} // namespace toreval
