#pragma once
// "固定资产借用查询统计列表": the loan records of every asset in service within the scope.
// "申 请 人：" matches the loan's approver or handler, "存放地点：" the location of the loaned asset
// in the register, and "借用部门：" the borrowing department.
#include "TfrmQueryFrame.h"

namespace toreval {

class TfrmAssetJYcxtj : public TfrmQueryFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetJYcxtj(QWidget *parent = nullptr);
    // Opens the window modally (command 404).
    static void Execute(QWidget *parent) { run<TfrmAssetJYcxtj>(parent); }
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString exportSheetName() const override { return tr("固定资产借用查询统计列表"); }
};

} // namespace toreval
