/*
 * Builds the row of controls under a record editor and returns the widgets. Only the navigator is
 * wired, its buttons already calling the given function with their index; the caller connects "确定"
 * and "取消" and adds the returned layout, which has no parent yet.
 */
#include "EditBottomBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace toreval {

EditBottomBar buildEditBottomBar(QWidget *window, const std::function<void(int step)> &navigate)
{
    EditBottomBar bar;
    bar.layout = new QHBoxLayout;
    bar.continuousAdd = new QCheckBox(QObject::tr("连续新增"), window);
    bar.continuousAdd->setObjectName(QStringLiteral("CheckBox1"));
    bar.continuousAdd->setChecked(true);
    bar.layout->addWidget(bar.continuousAdd);
    bar.navigator = new QWidget(window);
    bar.navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nav = new QHBoxLayout(bar.navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(1);
    const struct
    {
        const char *name;
        const char *tip;
        QStyle::StandardPixmap icon;
    } buttons[] = {{"nbFirst", "首项", QStyle::SP_MediaSkipBackward},
                   {"nbPrior", "前项", QStyle::SP_MediaSeekBackward},
                   {"nbNext", "后项", QStyle::SP_MediaSeekForward},
                   {"nbLast", "末项", QStyle::SP_MediaSkipForward}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(bar.navigator);
        b->setObjectName(QLatin1String(buttons[i].name));
        b->setToolTip(QObject::tr(buttons[i].tip));
        b->setIcon(window->style()->standardIcon(buttons[i].icon));
        // Clicking a navigator button leaves the focus in the field being edited.
        b->setFocusPolicy(Qt::NoFocus);
        // The step passed is the button's index in buttons, so the table's order fixes 0 as first
        // and 3 as last. navigate is captured by copy, so it outlives this call.
        QObject::connect(b, &QToolButton::clicked, window, [navigate, i] { navigate(i); });
        nav->addWidget(b);
    }
    bar.layout->addWidget(bar.navigator);
    bar.layout->addStretch(1);
    bar.ok = new QPushButton(QObject::tr("确定"), window);
    bar.ok->setObjectName(QStringLiteral("Button1"));
    bar.cancel = new QPushButton(QObject::tr("取消"), window);
    bar.cancel->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {bar.ok, bar.cancel}) {
        // Not auto-default, so these buttons never become the default button that Enter would
        // press.
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
        bar.layout->addWidget(b);
    }
    return bar;
}

} // namespace toreval
