#pragma once
// "固定资产变更查询统计列表": the change records of every asset in service within the scope;
// the state, custodian, department and location filters match the value before or after the change.
#include "TfrmQueryFrame.h"

namespace toreval {

class TfrmAssetBGcxtj : public TfrmQueryFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetBGcxtj(QWidget *parent = nullptr);
    // Opens the window modally (command 402).
    static void Execute(QWidget *parent) { run<TfrmAssetBGcxtj>(parent); }
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString exportSheetName() const override { return tr("固定资产变更查询统计列表"); }
};

} // namespace toreval
