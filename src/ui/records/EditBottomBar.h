#pragma once
// The bottom bar the asset card and the record editors share: the continuous-add box
// "连续新增" (CheckBox1, ticked), the navigator DBNavigator1 with 首项 前项 后项 末项 (nbFirst,
// nbPrior, nbNext, nbLast), and "确定" (Button1) and "取消" (Button2), which the window connects.
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace toreval {

struct EditBottomBar
{
    QHBoxLayout *layout = nullptr;
    QCheckBox *continuousAdd = nullptr;
    QWidget *navigator = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

// Builds the bar for window; a navigator button calls navigate with 0 first, 1 prior, 2 next,
// 3 last.
EditBottomBar buildEditBottomBar(QWidget *window, const std::function<void(int step)> &navigate);

} // namespace toreval
