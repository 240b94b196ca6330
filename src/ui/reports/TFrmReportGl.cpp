/*
 * A modal chooser listing the six main-window reports; each list item stores its MainReport value
 * under Qt::UserRole. Design and Preview read the selected item and prepare a fresh ReportEngine
 * with PrepareMainReport. They then hand the engine to the designer hook or to the preview, and
 * the engine lives only for that click. Execute opens the record queries before it builds the
 * dialog.
 */
#include "ui/reports/TFrmReportGl.h"

#include "reports/ReportEngine.h"
#include "ui/common/DataGrid.h"
#include "ui/common/Placement.h"
#include "ui/common/AssetRegisterView.h"
#include "ui/reports/ReportDesignHook.h"
#include "ui/reports/ReportCommands.h"
#include "ui/reports/ReportPreview.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// The handlers read each item's UserRole, so this order can change without any remapping.
const MainReport kEntries[] = {MainReport::Labels, MainReport::List,     MainReport::DeptList,
                               MainReport::Card,   MainReport::TypeList, MainReport::Detail};

} // namespace

TFrmReportGl::TFrmReportGl(AssetRegisterView *main, QWidget *parent)
    : QDialog(parent ? parent : (main ? main->registerWidget() : nullptr))
    , m_main(main)
{
    setObjectName(QStringLiteral("TFrmReportGl"));
    setWindowTitle(tr("报表管理器"));

    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(tr("要设计或预览报表，请先在列表框中选中后再操作"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    auto *body = new QHBoxLayout;
    lbReports = new QListWidget(this);
    lbReports->setObjectName(QStringLiteral("lbReports"));
    for (MainReport r : kEntries) {
        auto *item = new QListWidgetItem(mainReportCaption(r), lbReports);
        item->setData(Qt::UserRole, int(r));
    }
    // No row starts current, so Design and Preview do nothing until the user picks a report.
    lbReports->setCurrentRow(-1);
    lbReports->setMinimumSize(220, 150);
    body->addWidget(lbReports, 1);

    auto *buttons = new QVBoxLayout;
    btnDesign = new QPushButton(tr("设计"), this);
    btnDesign->setObjectName(QStringLiteral("btnDesign"));
    btnPreview = new QPushButton(tr("预览"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnClose = new QPushButton(tr("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnDesign);
    buttons->addWidget(btnPreview);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    btnPreview->setDefault(true);
    connect(btnDesign, &QPushButton::clicked, this, &TFrmReportGl::btnDesignClick);
    connect(btnPreview, &QPushButton::clicked, this, &TFrmReportGl::btnPreviewClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click runs the same preview as the button, on the current item.
    connect(lbReports, &QListWidget::itemDoubleClicked, this, &TFrmReportGl::btnPreviewClick);
    resize(400, 260);
}

void TFrmReportGl::Execute(AssetRegisterView *main)
{
    if (main)
        main->OpenRecordQueries(true);
    TFrmReportGl dlg(main);
    DispFormPos(&dlg, 1);
    dlg.exec();
}

void TFrmReportGl::btnDesignClick()
{
    QListWidgetItem *item = lbReports->currentItem();
    // An item can be current without being selected, so both conditions are required.
    if (!item || !item->isSelected())
        return;
    const auto report = MainReport(item->data(Qt::UserRole).toInt());
    ReportEngine engine;
    // Design prepares the report even when the asset list is empty, so the template opens with no
    // rows.
    PrepareMainReport(m_main, report, engine);
    // The designer saves into the template folder, which is created here if absent.
    QDir().mkpath(AppPaths::templateFolder());
    ReportDesignHook::design(this, engine);
}

void TFrmReportGl::btnPreviewClick()
{
    QListWidgetItem *item = lbReports->currentItem();
    if (!item || !item->isSelected())
        return;
    const auto report = MainReport(item->data(Qt::UserRole).toInt());
    // Only the department list is previewed with an empty asset list (an empty report).
    if (MainAssetListEmpty(m_main) && report != MainReport::DeptList)
        return;
    ReportEngine engine;
    PrepareMainReport(m_main, report, engine);
    PreviewReport(this, engine, mainReportCaption(report));
}

} // namespace toreval
