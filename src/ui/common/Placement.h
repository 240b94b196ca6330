#pragma once
class QWidget;

namespace toreval {

// DispFormPos: places a window before it is shown. Mode 0 (the main window and
// the large list, query and statistics windows): a large window centred on the
// screen, about 90% of the available area. Mode 1 (dialogs and editors):
// centred on the parent window, or on the screen when there is none, and kept
// inside the available area.
void DispFormPos(QWidget *window, int mode);

} // namespace toreval
