#pragma once
// "固定资产附属配件统计列表": the accessories of every asset in service within the scope.
#include "TfrmQueryFrame.h"

namespace toreval {

class TfrmAssetPJdetailTJ : public TfrmQueryFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetPJdetailTJ(QWidget *parent = nullptr);
    // Opens the window modally (command 406).
    static void Execute(QWidget *parent) { run<TfrmAssetPJdetailTJ>(parent); }
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString exportSheetName() const override { return tr("固定资产附属配件统计列表"); }
};

} // namespace toreval
