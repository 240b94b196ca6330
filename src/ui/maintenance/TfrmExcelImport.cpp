/*
 * Implements a four-step wizard that imports spreadsheet rows into the table m_table (Execute uses
 * "t_Assets"): prepare, choose a sheet, map fields, preview. The steps are the pages of m_pages in
 * index order; showStep switches the page and the buttons, while btnNextClick and btnPriorClick
 * re-read the workbook when moving to step 1 and rebuild the mapping when moving to step 2. Long
 * work (reading, previewing, writing) is bracketed by beginWork and endWork, which set m_working
 * and clear m_stop. keepGoing pumps events so that Stop or closing the window can set m_stop.
 * renewMarks classifies the preview rows against the register, caching lookups in m_lookedUp and
 * m_existing; finish writes through ImportStore::write with the choices made in "处理方式".
 */
#include "TfrmExcelImport.h"
#include "ui/common/DbErrorMessage.h"

#include "ImportModels.h"
#include "MaintenanceShared.h"

#include "core/AppPaths.h"
#include "io/AssetImport.h"
#include "io/MaintenanceCommands.h"
#include "ui/common/LoginState.h"
#include "ui/common/DesktopService.h"
#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "ui/reference/TDLGeditCurList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFormLayout>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

// The sample workbook compiled into the program.
static void initMaintenanceResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper sits at global scope and
    // is called from samplePath.
    Q_INIT_RESOURCE(maintenance);
}

namespace toreval {

namespace {

QLabel *addLine(QWidget *parent, QVBoxLayout *layout, const QString &text)
{
    // The label is returned so the caller can style it.
    auto *l = new QLabel(text, parent);
    layout->addWidget(l);
    return l;
}

QGroupBox *noteGroup(QWidget *parent, const QStringList &lines)
{
    auto *g = new QGroupBox(QObject::tr("说明"), parent);
    auto *v = new QVBoxLayout(g);
    // Each line is its own label; a spacing of 2 keeps them close together.
    v->setSpacing(2);
    for (const QString &line : lines)
        addLine(g, v, line);
    return g;
}

// Columns are 75 pixels wide; a column of dates is as wide as a date.
void fitDateColumns(QTableView *view, const QList<int> &columns)
{
    // A date column's width is its contents but at least 75 pixels: contents of 68 give 75,
    // contents of 90 give 90.
    for (int c : columns) {
        view->resizeColumnToContents(c);
        view->setColumnWidth(c, std::max(75, view->columnWidth(c)));
    }
}

// Carries the worker thread's reading back to the window: ok, the sheet and the sheet names on
// success, error otherwise.
struct ReadResult
{
    bool ok = false;
    SheetTable sheet;
    QStringList names;
    QString error;
};

} // namespace

TfrmExcelImport::TfrmExcelImport(const QString &table, QWidget *parent) : QDialog(parent), m_table(table)
{
    setObjectName(QStringLiteral("frmExcelImport"));
    setWindowTitle(tr("Excel 数据导入"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcWizard"));
    layout->addWidget(m_pages, 1);

    // Step 0: 数据准备
    auto *prepare = new QWidget;
    // Pages are added in step order, so a page's index in m_pages equals m_step.
    prepare->setObjectName(QStringLiteral("tsPrepare"));
    auto *p0 = new QVBoxLayout(prepare);
    auto *title0 = addLine(prepare, p0, tr("数据准备"));
    title0->setStyleSheet(QStringLiteral("font-weight: bold"));
    auto *welcome = addLine(prepare, p0, tr("欢迎使用Toreval数据导入向导"));
    welcome->setStyleSheet(QStringLiteral("font-size: 14pt"));
    p0->addSpacing(12);
    addLine(prepare, p0, tr("您可以参考以下模版来制做导入源文件"));
    auto *sampleRow = new QHBoxLayout;
    // Building the window may already copy the sample workbook out (see samplePath).
    m_edtSample = new QLineEdit(samplePath(), prepare);
    m_edtSample->setObjectName(QStringLiteral("edtSample"));
    m_edtSample->setReadOnly(true);
    sampleRow->addWidget(m_edtSample, 1);
    auto *openSample = new QPushButton(tr("打开"), prepare);
    openSample->setObjectName(QStringLiteral("btnOpenSample"));
    // With auto-default off, Enter in a field does not press this button.
    openSample->setAutoDefault(false);
    connect(openSample, &QPushButton::clicked, this, &TfrmExcelImport::btnOpenSampleClick);
    sampleRow->addWidget(openSample);
    p0->addLayout(sampleRow);
    p0->addSpacing(12);
    addLine(prepare, p0, tr("请选择要导入的Excel源文件"));
    auto *fileRow = new QHBoxLayout;
    m_edtFile = new QLineEdit(prepare);
    m_edtFile->setObjectName(QStringLiteral("edtFile"));
    fileRow->addWidget(m_edtFile, 1);
    auto *openFile = new QPushButton(tr("打开"), prepare);
    openFile->setObjectName(QStringLiteral("btnOpenFile"));
    openFile->setAutoDefault(false);
    connect(openFile, &QPushButton::clicked, this, &TfrmExcelImport::btnOpenFileClick);
    fileRow->addWidget(openFile);
    p0->addLayout(fileRow);
    p0->addStretch(1);
    m_pages->addWidget(prepare);

    // Step 1: 源文件
    auto *source = new QWidget;
    source->setObjectName(QStringLiteral("tsSource"));
    auto *p1 = new QVBoxLayout(source);
    addLine(source, p1, tr("源文件"))->setStyleSheet(QStringLiteral("font-weight: bold"));
    auto *sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(tr("请选择一个表名："), source));
    m_cbbSheets = new QComboBox(source);
    m_cbbSheets->setObjectName(QStringLiteral("cbbTable"));
    m_cbbSheets->setMinimumWidth(200);
    sheetRow->addWidget(m_cbbSheets);
    sheetRow->addStretch(1);
    p1->addLayout(sheetRow);
    m_sheet = new SheetModel(this);
    m_gridSheet = new QTableView(source);
    m_gridSheet->setObjectName(QStringLiteral("gridSheet"));
    m_gridSheet->setModel(m_sheet);
    m_gridSheet->horizontalHeader()->setDefaultSectionSize(75);
    m_gridSheet->verticalHeader()->setDefaultSectionSize(22);
    m_gridSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p1->addWidget(m_gridSheet, 1);
    addLine(source, p1, tr("以上是要导入的数据，请检查是否有误！"));
    // activated fires only on a user's choice, so the setCurrentIndex in openWorkbook does not
    // read the sheet a second time.
    connect(m_cbbSheets, &QComboBox::activated, this, &TfrmExcelImport::sheetChosen);
    m_pages->addWidget(source);

    // Step 2: 对应字段
    auto *mapping = new QWidget;
    mapping->setObjectName(QStringLiteral("tsMapping"));
    auto *p2 = new QVBoxLayout(mapping);
    addLine(mapping, p2, tr("对应字段"))->setStyleSheet(QStringLiteral("font-weight: bold"));
    auto *mapRow = new QHBoxLayout;
    m_gridMapping = new QTableWidget(0, 2, mapping);
    m_gridMapping->setObjectName(QStringLiteral("gridMapping"));
    m_gridMapping->setHorizontalHeaderLabels({tr("源字段名"), tr("对应的Excel字段")});
    m_gridMapping->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_gridMapping->horizontalHeader()->setStretchLastSection(true);
    m_gridMapping->verticalHeader()->setDefaultSectionSize(24);
    mapRow->addWidget(m_gridMapping, 1);
    mapRow->addWidget(noteGroup(mapping, {tr("源字段名"), tr("是指在本系统资料中显示的字段名称（中文）"),
                                          tr("对应的Excel字段"), tr("是指在Excel表格中显示的第一行名称（中文）"),
                                          tr("请从对应的Excel字段列表中选择相对应的项目来，"),
                                          tr("匹配源字段；若没有对应的源字段，请把该源字段"), tr("清为空白即可。")}),
                      0, Qt::AlignTop);
    p2->addLayout(mapRow, 1);
    m_lblMissing = new QLabel(mapping);
    m_lblMissing->setObjectName(QStringLiteral("lblMissing"));
    m_lblMissing->setWordWrap(true);
    m_lblMissing->setStyleSheet(QStringLiteral("color: #b00000"));
    p2->addWidget(m_lblMissing);
    m_pages->addWidget(mapping);

    // Step 3: 结果预览
    auto *previewPage = new QWidget;
    previewPage->setObjectName(QStringLiteral("tsPreview"));
    auto *p3 = new QVBoxLayout(previewPage);
    addLine(previewPage, p3, tr("结果预览"))->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_preview = new PreviewModel(this);
    m_gridPreview = new QTableView(previewPage);
    m_gridPreview->setObjectName(QStringLiteral("gridPreview"));
    m_gridPreview->setModel(m_preview);
    m_gridPreview->horizontalHeader()->setDefaultSectionSize(75);
    m_gridPreview->verticalHeader()->setDefaultSectionSize(22);
    m_gridPreview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_gridPreview->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *actBatch = new QAction(tr("批量修改当前所选列"), m_gridPreview);
    actBatch->setObjectName(QStringLiteral("actBatchEdit"));
    connect(actBatch, &QAction::triggered, this, &TfrmExcelImport::batchEditColumn);
    auto *actDelete = new QAction(tr("删除当前指定所选行"), m_gridPreview);
    actDelete->setObjectName(QStringLiteral("actDeleteRows"));
    connect(actDelete, &QAction::triggered, this, &TfrmExcelImport::deleteRows);
    m_gridPreview->addActions({actBatch, actDelete});
    connect(m_preview, &PreviewModel::valueRefused, this, [this](int entry) {
        // value() gives a default mapping for an entry out of range, so the caption is then empty.
        ShowMess(AssetImport::errorText(m_preview->mapping().value(entry).caption.trimmed()), MsgError);
    });
    // Any edit in the preview re-marks the rows and renews the summary.
    connect(m_preview, &PreviewModel::rowsEdited, this, &TfrmExcelImport::renewMarks);
    p3->addWidget(m_gridPreview, 1);
    // What to do with the rows that cannot simply be added.
    auto *choices = new QGroupBox(tr("处理方式"), previewPage);
    choices->setObjectName(QStringLiteral("gbChoices"));
    auto *choiceBox = new QVBoxLayout(choices);
    auto *choiceRow = new QHBoxLayout;
    choiceBox->addLayout(choiceRow);
    const auto addChoice = [&](const QString &label, const char *name, const QStringList &items) {
        auto *caption = new QLabel(label, choices);
        auto *combo = new QComboBox(choices);
        combo->setObjectName(QString::fromLatin1(name));
        combo->addItems(items);
        combo->setCurrentIndex(int(items.size()) - 1); // 停止 until the clerk chooses otherwise
        caption->setBuddy(combo);
        choiceRow->addWidget(caption);
        choiceRow->addWidget(combo);
        choiceRow->addSpacing(12);
        return combo;
    };
    // The item order here (skip, update, stop) is what choices() reads back by index.
    m_cbbExisting = addChoice(tr("编码已存在的行(&E)："), "cbbExisting", {tr("跳过"), tr("更新"), tr("停止")});
    m_cbbExisting->setToolTip(tr("更新：用表中有值的对应列更新已有的资产（编码不变）"));
    m_cbbRepeated = addChoice(tr("文件内编码重复的行(&R)："), "cbbRepeated", {tr("跳过"), tr("停止")});
    m_cbbRepeated->setToolTip(tr("跳过：只导入第一次出现此编码的行"));
    m_cbbInvalid = addChoice(tr("无效的行(&I)："), "cbbInvalid", {tr("跳过"), tr("停止")});
    choiceRow->addStretch(1);
    m_lblSummary = new QLabel(choices);
    m_lblSummary->setObjectName(QStringLiteral("lblSummary"));
    m_lblSummary->setWordWrap(true);
    choiceBox->addWidget(m_lblSummary);
    p3->addWidget(choices);
    p3->addWidget(noteGroup(previewPage,
                            {tr("以上表格处于预览状态，未正式导入数据库中"), tr("你可以在些表格中将各项补充完整"),
                             tr("要批量修改时，请先把鼠标移动在左边的固定列上，当鼠标变为黑箭头时，再配合CTRL或SHIFT键"),
                             tr("来选择要修改的行，然后右键点击要修改的某列，在弹出的对话框中输入要修改的值即可。"),
                             tr("对于不需要导入的行（系统中不允许导入空行，如果出现空行，可以选中空行），然后删除。")}));
    m_pages->addWidget(previewPage);

    // Progress of long work, and the buttons.
    auto *bottom = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setVisible(false);
    bottom->addWidget(m_progress, 1);
    m_btnStop = new QPushButton(tr("停止"), this);
    m_btnStop->setObjectName(QStringLiteral("btnStop"));
    m_btnStop->setAutoDefault(false);
    m_btnStop->setVisible(false);
    connect(m_btnStop, &QPushButton::clicked, this, &TfrmExcelImport::stopWork);
    bottom->addWidget(m_btnStop);
    // The bar is not yet shown during construction, so the stretch is always added.
    if (!m_progress->isVisible())
        bottom->addStretch(0);
    m_btnPrior = new QPushButton(tr("上一步"), this);
    m_btnPrior->setObjectName(QStringLiteral("btnPrior"));
    m_btnNext = new QPushButton(tr("下一步"), this);
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_btnCancel = new QPushButton(tr("取  消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {m_btnPrior, m_btnNext, m_btnCancel}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    connect(m_btnPrior, &QPushButton::clicked, this, &TfrmExcelImport::btnPriorClick);
    connect(m_btnNext, &QPushButton::clicked, this, &TfrmExcelImport::btnNextClick);
    // Cancel goes through the overridden reject, which during work only asks the work to stop.
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmExcelImport::reject);
    layout->addLayout(bottom);

    // Sets the buttons for page 0: "上一步" disabled, "下一步" enabled.
    showStep(0);
    resize(760, 520);
}

TfrmExcelImport::~TfrmExcelImport() = default;

bool TfrmExcelImport::Execute(QWidget *parent)
{
    // The target table is fixed here; true is returned only when finish accepted the dialog.
    TfrmExcelImport frm(QStringLiteral("t_Assets"), parent);
    DispFormPos(&frm, 1);
    return frm.exec() == QDialog::Accepted;
}

QString TfrmExcelImport::samplePath()
{
    initMaintenanceResources();
    const QString file = QDir(AppPaths::programFolder()).filePath(QStringLiteral("sample.xls"));
    // The sample is copied only when missing. Files copied out of Qt resources are read-only, so
    // the owner is given write access. A failed copy still returns the path, and
    // btnOpenSampleClick then reports the file as missing.
    if (!QFileInfo::exists(file) && QFile::copy(QStringLiteral(":/maintenance/sample.xls"), file))
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return file;
}

const SheetTable &TfrmExcelImport::sheet() const
{
    return m_sheet->sheet();
}

void TfrmExcelImport::showStep(int step)
{
    // m_step is stored first because endWork calls showStep(m_step) to restore the buttons.
    m_step = step;
    m_pages->setCurrentIndex(step);
    m_btnPrior->setEnabled(step > 0);
    // On the last page the Next button reads "完成" and runs finish.
    m_btnNext->setText(step == 3 ? tr("完成") : tr("下一步"));
    m_btnNext->setEnabled(true);
}

ImportChoices TfrmExcelImport::choices() const
{
    ImportChoices c;
    // Index 0 means skip, 1 means update, and anything else means stop.
    c.existing = m_cbbExisting->currentIndex() == 0   ? ImportChoices::Existing::Skip
                 : m_cbbExisting->currentIndex() == 1 ? ImportChoices::Existing::Update
                                                      : ImportChoices::Existing::Stop;
    c.skipRepeated = m_cbbRepeated->currentIndex() == 0;
    c.skipInvalid = m_cbbInvalid->currentIndex() == 0;
    return c;
}

void TfrmExcelImport::btnPriorClick()
{
    // Moving back is ignored while work runs and on the first page.
    if (m_working || m_step == 0)
        return;
    const int step = m_step - 1;
    // Going back to step 1 reads the workbook again; if that fails, the wizard drops to step 0.
    if (step == 1 && !openWorkbook()) {
        showStep(0);
        return;
    }
    // Going back to step 2 rebuilds the grid from the stored mapping, replacing the headings
    // picked before.
    if (step == 2)
        showMapping();
    showStep(step);
}

void TfrmExcelImport::btnNextClick()
{
    if (m_working)
        return;
    switch (m_step) {
    case 0:
        if (openWorkbook())
            showStep(1);
        break;
    case 1:
        showMapping();
        showStep(2);
        break;
    case 2:
        // Step 3 is made current before the preview is built, so endWork's showStep(m_step) keeps
        // page 3 and its buttons.
        showStep(3);
        buildPreview();
        showStep(3);
        break;
    default:
        // On step 3, Next is "完成".
        finish();
        break;
    }
}

void TfrmExcelImport::btnOpenSampleClick()
{
    const QString file = m_edtSample->text();
    // The field holds samplePath's result, which exists only if the copy succeeded.
    if (!QFileInfo(file).isFile()) {
        ShowMess(tr("例子Excel文件不存在，请检查！"), MsgInformation);
        return;
    }
    QString why;
    if (!DesktopService::instance().open(file, &why))
        ShowMess(tr("无法打开例子Excel文件：%1").arg(why), MsgWarning);
}

void TfrmExcelImport::btnOpenFileClick()
{
    const QString file = FileDialogService::instance().openFile(
        this, tr("请选择excel源文件"), QFileInfo(m_edtFile->text().trimmed()).absolutePath(),
        tr("Excel文件(*.xls *.xlsx *.ods *.csv);;Excel 97-2003 (*.xls);;所有文件 (*)"));
    if (!file.isEmpty())
        m_edtFile->setText(QDir::toNativeSeparators(file));
}

bool TfrmExcelImport::openWorkbook()
{
    const QString file = m_edtFile->text().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowMess(tr("请选择要导入的excel源文件！"), MsgInformation);
        return false;
    }
    // Stored before reading, because readChosenSheet and every later sheet choice read this file,
    // not the field.
    m_openedFile = file;
    QStringList names;
    // An empty name leaves the choice of sheet to the reader and also fills in all sheet names.
    if (!readChosenSheet(QString(), &names)) {
        // Clears the grid, so a failed read leaves no earlier sheet behind for later steps.
        m_sheet->setSheet(SheetTable());
        return false;
    }
    m_cbbSheets->clear();
    m_cbbSheets->addItems(names);
    // The workbook opens on the first sheet holding rows.
    m_cbbSheets->setCurrentIndex(std::max(0, int(names.indexOf(m_sheet->sheet().name))));
    return true;
}

void TfrmExcelImport::sheetChosen(int index)
{
    // index is -1 when the list is emptied, and nothing is read then.
    if (index >= 0)
        readChosenSheet(m_cbbSheets->itemText(index));
}

bool TfrmExcelImport::readChosenSheet(const QString &name, QStringList *names)
{
    // Reading a large workbook takes a while: it runs beside the window, which
    // shows a busy bar and may be stopped.
    beginWork(0);
    const QString file = m_openedFile;
    QFutureWatcher<ReadResult> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<ReadResult>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([file, name] {
        ReadResult r;
        r.ok = SheetReader::readSheet(file, name, &r.sheet, &r.error, &r.names);
        return r;
    }));
    // The nested loop keeps the window responsive and ends on finished. It is skipped when the
    // read is already done, so exec is not left waiting for a signal that was already sent.
    if (!watcher.isFinished())
        loop.exec();
    watcher.waitForFinished();
    // Stop does not interrupt the reading thread: its result is simply thrown away, and false is
    // returned without a message.
    const bool stopped = m_stop;
    endWork();
    if (stopped)
        return false;
    ReadResult r = watcher.result();
    if (!r.ok) {
        ShowMess(tr("请选择要导入的excel源文件！") + QLatin1Char('\n') + r.error, MsgInformation);
        return false;
    }
    if (names)
        *names = r.names;
    m_sheet->setSheet(std::move(r.sheet));
    QList<int> dateColumns;
    const SheetTable &sheet = m_sheet->sheet();
    // A column counts as dates when any of its first 50 rows holds a QDate or QDateTime; value(c)
    // on a short row gives an invalid type and does not count.
    for (int c = 0; c < sheet.headings.size(); ++c)
        for (qsizetype row = 0; row < sheet.rows.size() && row < 50; ++row) {
            const int type = sheet.rows.at(row).value(c).typeId();
            if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
                dateColumns << c;
                break;
            }
        }
    fitDateColumns(m_gridSheet, dateColumns);
    return true;
}

void TfrmExcelImport::showMapping()
{
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        // On a database error the mapping is emptied, so the grid gets no rows.
        m_mapping = ImportStore::mapping(*db, m_table);
    } catch (const DbError &e) {
        showDbError(tr("打开操作失败，请检查数据连接... "), e);
        m_mapping.clear();
    }
    const SheetTable &sheet = m_sheet->sheet();
    m_missing = AssetImport::missingHeadings(sheet, m_mapping);
    // Choice 0 is the empty string, meaning no sheet column.
    const QStringList choices = QStringList{QString()} + sheet.headings;
    m_gridMapping->setRowCount(int(m_mapping.size()));
    for (int r = 0; r < m_mapping.size(); ++r) {
        const ImportMapping &m = m_mapping.at(r);
        auto *caption = new QTableWidgetItem(m.caption);
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *combo = new QComboBox(m_gridMapping);
        combo->setObjectName(QStringLiteral("cbbField%1").arg(r));
        combo->addItems(choices);
        // A stored heading with no such column in the sheet turns the caption red, gets a tooltip
        // and leaves the combo at the empty choice.
        const bool missing = !m.heading.isEmpty() && sheet.columnOf(m.heading) < 0;
        if (missing) {
            caption->setForeground(QColor(0xb0, 0, 0));
            caption->setToolTip(tr("工作表中没有“%1”列，已清空").arg(m.heading));
            combo->setToolTip(caption->toolTip());
            combo->setCurrentIndex(0);
        } else {
            // With an empty heading, columnOf gives -1, value(-1) gives "", and indexOf("") gives
            // 0, the empty choice.
            combo->setCurrentIndex(std::max(0, int(choices.indexOf(sheet.headings.value(sheet.columnOf(m.heading))))));
        }
        m_gridMapping->setItem(r, 0, caption);
        // The combo becomes a cell widget owned by the table; grid row r matches mapping entry r.
        m_gridMapping->setCellWidget(r, 1, combo);
    }
    m_lblMissing->setText(m_missing.isEmpty() ? QString()
                                              : tr("工作表中没有这些列，对应已清空：%1").arg(m_missing.join(tr("、"))));
}

QStringList TfrmExcelImport::mappingHeadings() const
{
    QStringList out;
    for (int r = 0; r < m_gridMapping->rowCount(); ++r) {
        auto *combo = qobject_cast<QComboBox *>(m_gridMapping->cellWidget(r, 1));
        // Row order here matches m_mapping, which buildPreview relies on.
        out << (combo ? combo->currentText() : QString());
    }
    return out;
}

void TfrmExcelImport::setMappingHeading(int row, const QString &heading)
{
    if (auto *combo = qobject_cast<QComboBox *>(m_gridMapping->cellWidget(row, 1)))
        combo->setCurrentIndex(std::max(0, int(combo->findText(heading))));
}

void TfrmExcelImport::buildPreview()
{
    // A copy of the stored mapping, whose entry i takes the heading from grid row i.
    QList<ImportMapping> mapping = m_mapping;
    const QStringList headings = mappingHeadings();
    for (int i = 0; i < mapping.size(); ++i)
        mapping[i].heading = headings.value(i);
    // The model is emptied before the long preview, because keepGoing runs events that could
    // redraw the old rows.
    m_preview->reset(mapping, {});
    // New rows mean the cached register lookups no longer apply.
    m_existing.clear();
    m_lookedUp.clear();
    const SheetTable &sheet = m_sheet->sheet();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A maximum of at least 1 gives a determinate bar even for an empty sheet.
    beginWork(std::max(1, int(sheet.rows.size())));
    ImportPreview p = AssetImport::preview(sheet, mapping, [this](int done, int) { return keepGoing(done); });
    endWork();
    QApplication::restoreOverrideCursor();
    m_preview->reset(mapping, std::move(p.rows));
    QList<int> dateColumns;
    for (int e = 0; e < mapping.size(); ++e)
        if (mapping.at(e).type == ColumnType::Date)
            dateColumns << PreviewModel::columnOf(e);
    fitDateColumns(m_gridPreview, dateColumns);
    renewMarks();
}

// Each row's mark: the register is asked only for codes not asked for before.
void TfrmExcelImport::renewMarks()
{
    Database *db = dmData ? dmData->database() : nullptr;
    const QList<ImportMapping> &mapping = m_preview->mapping();
    QStringList unknown;
    for (const QString &code : ImportStore::codesOf(mapping, m_preview->rows()))
        if (!m_lookedUp.contains(code.toCaseFolded())) {
            m_lookedUp.insert(code.toCaseFolded());
            unknown << code;
        }
    if (db && !unknown.isEmpty()) {
        try {
            m_existing.insert(ImportStore::existingCodes(*db, unknown));
        } catch (const DbError &e) {
            // Looked up again at the next marking.
            for (const QString &code : std::as_const(unknown))
                m_lookedUp.remove(code.toCaseFolded());
            showDbError(tr("打开操作失败，请检查数据连接... "), e);
        }
    }
    // Rows are classified against the cached existing codes and the logged-in operator's scope
    // criteria.
    m_preview->setMarks(ImportStore::classify(mapping, m_preview->rows(), m_existing,
                                              LoginState::instance().scopeCriteria()));
    // The marks are read whole: their column is as wide as they need, within reason.
    m_gridPreview->resizeColumnToContents(PreviewModel::kMarkColumn);
    // The mark column's width is kept between 75 and 340 pixels: a fitted width of 500 becomes
    // 340.
    m_gridPreview->setColumnWidth(PreviewModel::kMarkColumn,
                                  std::clamp(m_gridPreview->columnWidth(PreviewModel::kMarkColumn), 75, 340));
    showSummary();
}

void TfrmExcelImport::showSummary()
{
    // kindCounts is indexed by the ImportRowKind value.
    const QVector<int> counts = m_preview->kindCounts();
    const auto count = [&](ImportRowKind kind) { return counts.at(int(kind)); };
    QString text = tr("新增 %1 行，编码已存在 %2 行，文件内编码重复 %3 行，无效 %4 行")
                       .arg(count(ImportRowKind::New))
                       .arg(count(ImportRowKind::Existing))
                       .arg(count(ImportRowKind::Repeated))
                       .arg(count(ImportRowKind::Invalid));
    // Empty rows are mentioned only when there are some.
    if (count(ImportRowKind::Empty) > 0)
        text += tr("，空行 %1 行（不导入）").arg(count(ImportRowKind::Empty));
    m_lblSummary->setText(text);
    // A choice is enabled only when rows of its kind exist.
    m_cbbExisting->setEnabled(count(ImportRowKind::Existing) > 0);
    m_cbbRepeated->setEnabled(count(ImportRowKind::Repeated) > 0);
    m_cbbInvalid->setEnabled(count(ImportRowKind::Invalid) > 0);
}

void TfrmExcelImport::finish()
{
    Database *db = dmData ? dmData->database() : nullptr;
    if (!db)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The progress range is the number of preview rows, at least 1.
    beginWork(std::max(1, m_preview->rowCount()));
    QString error;
    ImportOutcome outcome;
    try {
        outcome = ImportStore::write(*db, m_preview->mapping(), m_preview->rows(), choices(),
                                     LoginState::instance().scopeCriteria(),
                                     [this](qint64 done) { return keepGoing(int(done)); });
    } catch (const DbError &e) {
        // The error is only kept here and shown after endWork and the cursor restore, so the
        // window is usable again first.
        error = e.text();
    }
    endWork();
    QApplication::restoreOverrideCursor();
    // Kept for offerSkippedRows.
    m_outcome = outcome;
    // When stopped, the wizard stays on step 3 without a message.
    if (outcome.cancelled)
        return;
    if (!error.isEmpty()) {
        showDbError(tr("导入失败，请联系管理人员....."), error);
        return;
    }
    if (!outcome.refused.isEmpty()) {
        // Stopped: the rows that stopped it, and what to do; the marks may have changed meanwhile.
        QStringList lines;
        // At most 10 rows are listed: 13 refused rows give 10 lines plus "……另有 3 行".
        for (int i = 0; i < outcome.refused.size() && i < 10; ++i)
            lines << tr("第 %1 行：%2").arg(outcome.refused.at(i).sheetRow).arg(outcome.refused.at(i).reason);
        if (outcome.refused.size() > 10)
            lines << tr("……另有 %1 行").arg(outcome.refused.size() - 10);
        // The caches are emptied so every code is looked up again, since the register may have
        // changed.
        m_lookedUp.clear();
        m_existing.clear();
        renewMarks();
        ShowMess(tr("有 %1 行不能导入，导入已停止，没有写入任何资料：").arg(outcome.refused.size()) + QLatin1Char('\n') +
                     lines.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                     tr("请在表格中改正或删除这些行，或在“处理方式”中选择跳过或更新。"),
                 MsgWarning);
        return;
    }
    // Logging happens only when the write completed.
    logOperation(importLogText(outcome, m_openedFile));
    const QString done = tr("导入非常成功，请检查资料表核对！");
    // The counts are shown only when something was updated or skipped.
    if (outcome.updated == 0 && outcome.skipped.isEmpty())
        ShowMess(done, MsgInformation);
    else
        ShowMess(done + QLatin1Char('\n') +
                     tr("新增 %1 条，更新 %2 条，跳过 %3 行。")
                         .arg(outcome.added)
                         .arg(outcome.updated)
                         .arg(outcome.skipped.size()),
                 MsgInformation);
    // Offered before accept, so this window is still open to parent the save dialog.
    offerSkippedRows();
    accept();
}

// The rows left out can be kept, with their reasons, in a workbook of their own.
void TfrmExcelImport::offerSkippedRows()
{
    if (m_outcome.skipped.isEmpty())
        return;
    if (ShowMess(tr("有 %1 行没有导入。要把这些行连同原因保存为电子表格吗？").arg(m_outcome.skipped.size()),
                 MsgQuestion) != AnswerYes)
        return;
    const QFileInfo source(m_openedFile);
    // The default name sits next to the source: "/data/a.b.xlsx" gives "/data/a.b-未导入.xlsx", since
    // completeBaseName keeps every suffix but the last.
    const QString file = FileDialogService::instance().saveFile(
        this, tr("保存未导入的行"), source.absoluteDir().filePath(source.completeBaseName() + tr("-未导入.xlsx")),
        tr("Excel文件(*.xlsx)"));
    if (file.isEmpty())
        return;
    QString error;
    if (!AssetImport::saveSkippedRows(file, m_sheet->sheet(), m_outcome.skipped, &error))
        ShowMess(tr("未导入的行没有保存：") + error, MsgError);
}

void TfrmExcelImport::batchEditColumn()
{
    // selectedRows lists only rows whose every column is selected, which is why the message points
    // to the row header.
    const QModelIndexList rows = m_gridPreview->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMess(tr("请选中要更新的行，前面的固定行显示为箭头，") + QLatin1Char('\r') + tr("表示选中行！"),
                 MsgInformation);
        return;
    }
    // The column under the current cell chooses the entry; with no current cell the first entry's
    // column is used. The mark column gives a negative entry.
    const int entry = PreviewModel::entryOf(m_gridPreview->currentIndex().isValid()
                                                ? m_gridPreview->currentIndex().column()
                                                : PreviewModel::columnOf(0));
    if (entry < 0) {
        ShowMess(tr("“状态”列不能修改，请右键点击要修改的列！"), MsgInformation);
        return;
    }
    const QString value =
        TDLGeditCurList::askValue(this, tr("请输入要填写的字段值："), m_preview->mapping().value(entry).field);
    // An empty answer cancels, so a column cannot be blanked this way.
    if (value.isEmpty())
        return;
    QList<int> rowNumbers;
    for (const QModelIndex &i : rows)
        rowNumbers << i.row();
    m_preview->setEntryText(entry, rowNumbers, value);
}

void TfrmExcelImport::deleteRows()
{
    const QModelIndexList rows = m_gridPreview->selectionModel()->selectedRows();
    QList<int> rowNumbers;
    // With no whole rows selected, only the current row is deleted, after its own question.
    if (rows.isEmpty()) {
        const QModelIndex current = m_gridPreview->currentIndex();
        if (!current.isValid() || AskDestructive(tr("真的要删除当前行吗？"), this) != AnswerYes)
            return;
        rowNumbers << current.row();
    } else {
        if (AskDestructive(tr("真的要删除当前选中的多行数据吗？"), this) != AnswerYes)
            return;
        for (const QModelIndex &i : rows)
            rowNumbers << i.row();
    }
    // Row numbers are those of the preview model at the time of selection.
    m_preview->removeRowsAt(rowNumbers);
}

void TfrmExcelImport::beginWork(int maximum)
{
    // m_stop is cleared for each new piece of work.
    m_working = true;
    m_stop = false;
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_btnStop->setVisible(true);
    for (QPushButton *b : {m_btnPrior, m_btnNext, m_btnCancel})
        b->setEnabled(false);
    // Pages and navigation are disabled; only Stop and closing the window can act while keepGoing
    // runs events.
    m_pages->setEnabled(false);
}

void TfrmExcelImport::endWork()
{
    m_working = false;
    m_progress->setVisible(false);
    m_btnStop->setVisible(false);
    m_pages->setEnabled(true);
    // Cancel is enabled here; showStep then sets Prior and Next for the current step.
    m_btnCancel->setEnabled(true);
    showStep(m_step);
}

bool TfrmExcelImport::keepGoing(int done)
{
    // The value is capped at the maximum; a busy bar's maximum of 0 keeps it at 0.
    m_progress->setValue(std::min(done, m_progress->maximum()));
    // Runs pending events for up to 20 ms, so clicks on Stop or closing the window take effect
    // during the work.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_stop;
}

void TfrmExcelImport::stopWork()
{
    // Only sets the flag; the running work checks it through keepGoing or when reading ends.
    m_stop = true;
}

void TfrmExcelImport::reject()
{
    // During work, closing or Esc only stops the work and the window stays open.
    if (m_working) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

} // namespace toreval
