#pragma once
// "固定资产明细统计列表": the assets matching the card filters, each with its depreciation
// figures of a chosen month (inclusive boundary) and with its model, manufacturer,
// national standard code, configuration and dates from the register. The filters limit the
// computation itself; scrapped assets are never computed.
#include "TfrmQueryFrame.h"

namespace toreval {

class TfrmAssetDetailTJ : public TfrmQueryFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetDetailTJ(QWidget *parent = nullptr);
    // Opens the window modally (command 405).
    static void Execute(QWidget *parent) { run<TfrmAssetDetailTJ>(parent); }
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString exportSheetName() const override { return tr("固定资产明细统计列表"); }
};

} // namespace toreval
