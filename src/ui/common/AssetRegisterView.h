#pragma once
// What the record and report windows use of the asset register (the main window) without
// depending on it: its asset grid and record grids, the list it shows, and the reopening of
// both after a change. The main window implements it and makes itself the current one.
#include "db/RowSource.h"

class QPlainTextEdit;
class QWidget;

namespace toreval {

class DataGrid;

class AssetRegisterView
{
public:
    virtual ~AssetRegisterView() = default;

    // The register on show (null when none exists).
    static AssetRegisterView *current();

    // The register's window: the parent of the windows opened from it.
    virtual QWidget *registerWidget() = 0;
    virtual DataGrid *assetGrid() const = 0;
    virtual DataGrid *recordGrid(int tab) const = 0; // tabs 1, 3, 5, 6, 7
    // The list last run, in its own order.
    virtual RowSource CurrentAssetList() const = 0;
    // Reopens the asset list and moves to the asset with that F_ID when given and still listed.
    virtual void ReopenAssetList(int locateId = -1) = 0;
    virtual void OpenRecordQueries(bool all) = 0;
    // Reopens one record tab's query (after its records changed).
    virtual void ReopenRecordQuery(int tab) = 0;
    virtual void FillAssetSummary(QPlainTextEdit *memo) = 0;

protected:
    // The register makes itself current when built and gives way (null) when destroyed.
    static void setCurrent(AssetRegisterView *view);
};

} // namespace toreval
