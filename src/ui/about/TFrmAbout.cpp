/*
 * Builds the modal about dialog: an emblem drawn at run time beside a rich-text label filled from
 * the product's name, version and publisher and the running Qt version, with one OK button wired
 * to accept. Execute builds the dialog on the stack, places it with DispFormPos and runs it
 * modally.
 */
#include "TFrmAbout.h"

#include "core/Product.h"
#include "ui/common/Placement.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QPainter>
#include <QSqlDatabase>
#include <QVBoxLayout>

namespace toreval {

namespace {
// Draws three 48x13 rounded bars into a transparent 64x64 pixmap, so no image file is needed; each
// bar sits 6 px right and 18 px down from the previous one (x 4, 10, 16; y 8, 26, 44), so the last
// one ends at x 64 and y 57, inside the pixmap.
QPixmap emblem()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x5C, 0x8A));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(4 + i * 6, 8 + i * 18, 48, 13), 3, 3);
    return pm;
}
} // namespace

TFrmAbout::TFrmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("关于我们"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(emblem());
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("lblAbout"));
    text->setTextFormat(Qt::RichText);
    // All four placeholders are filled by one multi-argument arg call, so a percent sign inside
    // the name or version is not read as another placeholder; the product name is trimmed first.
    text->setText(tr("<h2>%1</h2>"
                     "<p>版本 %2</p>"
                     "<p>固定资产卡片登记、变更、维修、借用归还、报废，<br>"
                     "月度与年度折旧，统计查询、报表打印与电子表格导出。</p>"
                     "<p>出品：%3</p>"
                     "<p style='color:#666'>基于 Qt %4 构建；数据库：SQLite / PostgreSQL。</p>")
                      .arg(ProductName().trimmed(), ProductVersion(), PublisherName(),
                           QString::fromLatin1(qVersion())));
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void TFrmAbout::Execute(QWidget *parent)
{
    // The dialog lives only while exec runs and is destroyed when Execute returns.
    TFrmAbout dlg(parent);
    DispFormPos(&dlg, 1);
    dlg.exec();
}

} // namespace toreval
