#pragma once
// "固定资产维修统计列表": the repair records of every asset in service within the scope.
#include "TfrmQueryFrame.h"

namespace toreval {

class TfrmAssetWXcxtj : public TfrmQueryFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetWXcxtj(QWidget *parent = nullptr);
    // Opens the window modally (command 403).
    static void Execute(QWidget *parent) { run<TfrmAssetWXcxtj>(parent); }
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString exportSheetName() const override { return tr("固定资产维修统计列表"); }
};

} // namespace toreval
