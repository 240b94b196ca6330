#pragma once
// A scroll area for the body of a tall editing window: it asks for the whole size of its
// content, so the window opens at its natural size where the screen allows, and it scrolls
// (following the focus) only where the screen is too small, as at 120 DPI on a
// 1366×768 screen. The window's buttons stay outside it, always visible.
#include <QScrollArea>

namespace toreval {

class FittingScrollArea : public QScrollArea
{
public:
    explicit FittingScrollArea(QWidget *body, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace toreval
