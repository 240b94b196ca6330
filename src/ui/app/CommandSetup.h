#pragma once
// Connects the main window's commands to the windows that provide them. The
// program calls it once before the main window is created; tests call it to
// drive commands end to end.
namespace toreval {

class TFrmMain;
class TfrmAssetDel;
class TfrmAssetEdit;

void InstallCommandHandlers();

// The register's side of the asset card: its navigator moves the register's
// list, and a saved asset becomes the list's current row.
void WireAssetCard(TfrmAssetEdit &card, TFrmMain *main);
// The register's side of the scrap window: a scrapped or deleted asset leaves
// the list.
void WireScrapWindow(TfrmAssetDel &window, TFrmMain *main);
// F_ID of the register's current asset (0: none).
int CurrentAssetId(TFrmMain *main);

} // namespace toreval
