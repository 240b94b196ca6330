#pragma once
// Small routines shared by many windows.
#include <QString>

class QImage;
class QPainter;
class QPixmap;
class QWidget;

namespace toreval {

// A one-pixel frame. Style 1 looks raised (white top and left edges, mid-grey
// (128,128,128) bottom and right edges); any other style looks sunk (colours
// swapped). right = left + width, bottom = top + height. The first colour
// covers the top edge from right to left and the left edge down to the pixel
// above (left, bottom); the second colour covers the bottom edge from left to
// right and the right edge up to the pixel below (right, top).
void DrawBorder3D(QPainter *canvas, int left, int top, int style, int height, int width);

// True when the file's extension, in lower case, is ".jpg" or ".jpeg".
bool IsJpegFile(const QString &path);

// Decodes a picture file into image and copies it into bitmap. Returns false
// (both left null) when the file cannot be read or decoded.
bool LoadJpegToBitmap(const QString &path, QImage &image, QPixmap &bitmap);

// Applies the login state's ImeName to the text controls below container, in
// child order, recursively. Treated controls are single-line edits (masked
// ones included), multi-line and rich-text edits, combo boxes and data grids
// (table views). The platform has no input-method names, so the setting is
// expressed with input-method hints:
//  - ImeName not blank and the control in Chinese mode (dynamic property
//    "imeChinese" = true): the Latin preference is removed from the control's
//    hints (Qt::ImhNone when no other hint was set), so the desktop's Chinese
//    input method stays active in it, and the dynamic property "imeName"
//    records the chosen input method;
//  - otherwise: Qt::ImhPreferLatin is added (the input method starts in Latin
//    mode, i.e. no Chinese preference) and "imeName" is cleared.
// Other hints of a control are kept. Other controls are left alone; the
// editors inside spin boxes and combo boxes belong to their control.
void ApplyImeName(QWidget *container);

// Sets the enabled state of the query toolbar buttons of a window, looked up
// by object name (widgets or actions) in the order tbFirst, tbPrior, tbNext,
// tbLast, tbPrint, tbSet, tbExpert. The first name the window lacks ends the
// routine; the names after it are left as they were.
void EnableQueryButtons(QWidget *window, bool enabled);

} // namespace toreval
