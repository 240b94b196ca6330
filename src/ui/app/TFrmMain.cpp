/*
 * Builds the main window shell: a title of product name directly followed by version, a centred
 * placeholder label, a status bar created by the statusBar() call, and a 1024x700 size.
 */
#include "TFrmMain.h"

#include "core/Product.h"

#include <QLabel>
#include <QStatusBar>

namespace toreval {

TFrmMain::TFrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ProductName() + ProductVersion());
    auto *center = new QLabel(tr("资产台账"), this);
    center->setAlignment(Qt::AlignCenter);
    setCentralWidget(center);
    statusBar();
    resize(1024, 700);
}

} // namespace toreval
