#pragma once
// "固定资产附属文档统计列表": the documents of every asset in service within the scope.
#include "TfrmQueryFrame.h"

namespace toreval {

class TfrmAssetWDdetailTJ : public TfrmQueryFrame
{
    Q_OBJECT
public:
    explicit TfrmAssetWDdetailTJ(QWidget *parent = nullptr);
    // Opens the window modally (command 407).
    static void Execute(QWidget *parent) { run<TfrmAssetWDdetailTJ>(parent); }
    static QList<GridColumn> defaultColumns();

protected:
    bool runQuery() override;
    QString exportSheetName() const override { return tr("固定资产附属文档统计列表"); }
};

} // namespace toreval
