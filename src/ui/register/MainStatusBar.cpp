/*
 * Builds a status bar of five label panels and keeps its clock running. The first four panels sit
 * on the left at a minimum width. The fifth is a permanent, right-aligned panel that stretches and
 * holds the product and publisher. A one-second timer rewrites the clock panel until stopClock is
 * called.
 */
#include "MainStatusBar.h"

#include "core/Product.h"
#include "ui/common/LoginState.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace toreval {

MainStatusBar::MainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    // A width of 0 marks a panel that is added as permanent with stretch 1 instead of at a minimum
    // width; only the fifth has it.
    const int widths[] = {60, 80, 100, 140, 0};
    const char *const texts[] = {" 当前用户", "", " 当前日期时间", "", ""};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(tr(texts[i]), this);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        if (widths[i] > 0) {
            m_panels[i]->setMinimumWidth(widths[i]);
            addWidget(m_panels[i]);
        } else {
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            addPermanentWidget(m_panels[i], 1);
        }
    }
    m_panels[4]->setText(ProductName() + tr("  技术支持：") + PublisherName() + QStringLiteral("  "));
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        m_panels[3]->setText(QLatin1Char(' ') +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    });
    m_clock->start();
    // The operator and the time are filled at once, because the timer first fires only after a
    // second.
    refresh();
}

void MainStatusBar::refresh()
{
    m_panels[1]->setText(QLatin1Char(' ') + LoginState::instance().CurrentOperator);
    m_panels[3]->setText(QLatin1Char(' ') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void MainStatusBar::stopClock()
{
    m_clock->stop();
}

} // namespace toreval
