/*
 * Edits the report page setup, the selected band or the selected objects in a panel of three
 * stacked pages; refresh picks the page from the document's selection and copies the model values
 * into the widgets. Each widget's change signal calls editPage, editBand or editObjects, which
 * pass a lambda changing one property to the document's editReport together with a key naming the
 * property and the affected ids. The document then emits reportChanged, which runs refresh again.
 * While refresh runs, m_updating and signal blockers stop the widget signals from writing those
 * same values back into the document.
 */
#include "ui/reportdesigner/DesignPropertyPanel.h"

#include "reports/DataSource.h"
#include "ui/common/MessageService.h"
#include "ui/reportdesigner/DesignDocument.h"
#include "ui/reportdesigner/DesignTexts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

namespace {

// Draws a 28×14 colour sample for the colour buttons; an invalid colour, meaning none, is drawn as
// white with a red diagonal stroke.
QIcon swatch(const QColor &colour)
{
    QPixmap pm(28, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (colour.isValid()) {
        p.fillRect(QRect(0, 0, 28, 14), colour);
    } else {
        p.fillRect(QRect(0, 0, 28, 14), Qt::white);
        p.setPen(QColor(0xc0, 0x30, 0x30));
        p.drawLine(0, 13, 27, 0);
    }
    p.setPen(QColor(0x60, 0x60, 0x60));
    // The outline is 27×13 because a one-pixel pen draws a rectangle one pixel larger than its
    // size, so it fits the 28×14 pixmap.
    p.drawRect(QRect(0, 0, 27, 13));
    p.end();
    return QIcon(pm);
}

void setSpin(QDoubleSpinBox *spin, double value)
{
    // Adding 1 to both sides lets the comparison work near zero, where qFuzzyCompare alone fails,
    // e.g. 0.0 against 0.0 compares 1 with 1; an equal value is not rewritten.
    if (!qFuzzyCompare(spin->value() + 1, value + 1)) {
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    }
}

// Blocking toggled keeps a refresh from being taken as a user change.
void setCheck(QCheckBox *box, bool on)
{
    const QSignalBlocker blocker(box);
    box->setChecked(on);
}

void setLine(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text) {
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
}

void setComboData(QComboBox *combo, const QVariant &data)
{
    const QSignalBlocker blocker(combo);
    // findData gives -1 when the value has no item, which leaves the combo with no current item.
    combo->setCurrentIndex(combo->findData(data));
}

// An editable combo box refilled with choices while keeping the text it shows.
void fillCombo(QComboBox *combo, const QStringList &items, const QString &text)
{
    const QSignalBlocker blocker(combo);
    QStringList current;
    for (int i = 0; i < combo->count(); ++i)
        current << combo->itemText(i);
    // The item list is replaced only when it differs, so a repeated refresh does not rebuild the
    // list; the edit text is then put back, because clear and addItems can change it.
    if (current != items) {
        combo->clear();
        combo->addItems(items);
    }
    if (combo->currentText() != text)
        combo->setEditText(text);
}

// Choices offered for the Number kind; the combo is editable, so other patterns can still be
// typed.
QStringList numberPatterns()
{
    return {QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral(",0.00"), QStringLiteral("#,##0.00"),
            QStringLiteral("￥,0.##;-￥,0.##"), QStringLiteral("0.00%")};
}

// Choices offered for the Date kind, written with date format letters.
QStringList datePatterns()
{
    return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy年M月d日"), QStringLiteral("yyyy-MM"),
            QStringLiteral("yyyy年M月"), QStringLiteral("yyyy-MM-dd hh:mm")};
}

} // namespace

DesignPropertyPanel::DesignPropertyPanel(DesignDocument *document, DataSourceRegistry *registry, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("pnlProperties"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("lblPropertyHeading"));
    m_heading->setStyleSheet(QStringLiteral("QLabel { background: #dfe6ee; padding: 4px 6px; font-weight: bold; }"));
    layout->addWidget(m_heading);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stkProperties"));
    // Each page's stack index is its position in this list, which is what refresh's
    // setCurrentIndex calls and currentPage rely on.
    for (QWidget *page : {buildPagePage(), buildBandPage(), buildObjectPage()}) {
        // The fields follow the panel's width, so nothing lies beyond its right edge: a
        // choice box asks for a few characters of room, not for its longest item.
        for (QComboBox *combo : page->findChildren<QComboBox *>()) {
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            // An existing positive minimum length is capped at 8, a zero one becomes 8, e.g. 20
            // gives 8 and 5 stays 5.
            combo->setMinimumContentsLength(qMin(combo->minimumContentsLength() > 0 ? combo->minimumContentsLength() : 8, 8));
        }
        // A row too wide for the panel puts its field under its caption.
        for (QFormLayout *form : page->findChildren<QFormLayout *>())
            form->setRowWrapPolicy(QFormLayout::WrapLongRows);
        // A resizable scroll area with no horizontal bar makes the page take the panel's width, so
        // long pages scroll only vertically.
        auto *scroll = new QScrollArea(m_stack);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        m_stack->addWidget(scroll);
    }
    layout->addWidget(m_stack, 1);

    // Any change to the report or the selection repaints the panel; the final call fills the
    // widgets for the start state.
    connect(m_document, &DesignDocument::reportChanged, this, &DesignPropertyPanel::refresh);
    connect(m_document, &DesignDocument::selectionChanged, this, &DesignPropertyPanel::refresh);
    refresh();
}

// Makes a millimetre spin box from the given minimum up to 2000, stepping by 0.5 with two
// decimals; holding a step key speeds up the steps.
QDoubleSpinBox *DesignPropertyPanel::mmSpin(const QString &name, double minimum)
{
    auto *spin = new QDoubleSpinBox(this);
    spin->setObjectName(name);
    spin->setRange(minimum, 2000);
    spin->setDecimals(2);
    spin->setSingleStep(0.5);
    spin->setSuffix(tr(" 毫米"));
    spin->setAccelerated(true);
    return spin;
}

int DesignPropertyPanel::currentPage() const
{
    // The index follows the order of pages built in the constructor.
    return m_stack->currentIndex();
}

// ---------------------------------------------------------------------------------------------
// Building

QWidget *DesignPropertyPanel::buildPagePage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    edtReportTitle = new QLineEdit(page);
    edtReportTitle->setObjectName(QStringLiteral("edtReportTitle"));
    form->addRow(tr("报表名称"), edtReportTitle);
    // textEdited fires only for user typing, not for setText, so refreshPage's setLine does not
    // trigger an edit.
    connect(edtReportTitle, &QLineEdit::textEdited, this,
            [this](const QString &t) { editPage(QStringLiteral("title"), [&](Report &r) { r.title = t; }); });

    cbbPaper = new QComboBox(page);
    cbbPaper->setObjectName(QStringLiteral("cbbPaper"));
    const QList<QPageSize::PageSizeId> papers{QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                              QPageSize::Letter, QPageSize::Legal};
    // Each standard paper is listed with its size in millimetres, e.g. A4 as "A4（210×297）", with
    // the enum value as item data.
    for (QPageSize::PageSizeId id : papers) {
        const QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        cbbPaper->addItem(QStringLiteral("%1（%2×%3）").arg(QPageSize::name(id)).arg(mm.width()).arg(mm.height()),
                          int(id));
    }
    cbbPaper->addItem(tr("自定义"), int(QPageSize::Custom));
    form->addRow(tr("纸张"), cbbPaper);
    connect(cbbPaper, &QComboBox::currentIndexChanged, this, [this] {
        const auto id = static_cast<QPageSize::PageSizeId>(cbbPaper->currentData().toInt());
        editPage(QStringLiteral("paper"), [&](Report &r) {
            // Switching from a standard paper to Custom first copies that paper's size into
            // customSize, so the width and height spins start from it, e.g. A4 gives 210 by 297.
            if (id == QPageSize::Custom && r.page.paper != QPageSize::Custom)
                r.page.customSize = r.page.pageSize().size(QPageSize::Millimeter);
            r.page.paper = id;
        });
    });

    // Paper sides cannot go below 10 mm; these spins only change customSize and are enabled only
    // for Custom by refreshPage.
    spnPaperWidth = mmSpin(QStringLiteral("spnPaperWidth"), 10);
    spnPaperHeight = mmSpin(QStringLiteral("spnPaperHeight"), 10);
    form->addRow(tr("纸宽"), spnPaperWidth);
    form->addRow(tr("纸高"), spnPaperHeight);
    connect(spnPaperWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editPage(QStringLiteral("paperwidth"), [&](Report &r) { r.page.customSize.setWidth(v); });
    });
    connect(spnPaperHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editPage(QStringLiteral("paperheight"), [&](Report &r) { r.page.customSize.setHeight(v); });
    });

    cbbOrientation = new QComboBox(page);
    cbbOrientation->setObjectName(QStringLiteral("cbbOrientation"));
    cbbOrientation->addItem(tr("纵向"), int(QPageLayout::Portrait));
    cbbOrientation->addItem(tr("横向"), int(QPageLayout::Landscape));
    form->addRow(tr("方向"), cbbOrientation);
    connect(cbbOrientation, &QComboBox::currentIndexChanged, this, [this] {
        const auto o = static_cast<QPageLayout::Orientation>(cbbOrientation->currentData().toInt());
        editPage(QStringLiteral("orientation"), [&](Report &r) { r.page.orientation = o; });
    });

    spnMarginLeft = mmSpin(QStringLiteral("spnMarginLeft"));
    spnMarginTop = mmSpin(QStringLiteral("spnMarginTop"));
    spnMarginRight = mmSpin(QStringLiteral("spnMarginRight"));
    spnMarginBottom = mmSpin(QStringLiteral("spnMarginBottom"));
    form->addRow(tr("左边距"), spnMarginLeft);
    form->addRow(tr("上边距"), spnMarginTop);
    form->addRow(tr("右边距"), spnMarginRight);
    form->addRow(tr("下边距"), spnMarginBottom);
    // A table of pointers to ReportPage members lets one loop connect all four margin spins.
    const QList<QPair<QDoubleSpinBox *, double ReportPage::*>> margins{
        {spnMarginLeft, &ReportPage::marginLeft},
        {spnMarginTop, &ReportPage::marginTop},
        {spnMarginRight, &ReportPage::marginRight},
        {spnMarginBottom, &ReportPage::marginBottom},
    };
    for (const auto &[spin, member] : margins) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, spin, member](double v) {
            // The spin's object name is the key, e.g. the left margin edits under
            // "page:spnMarginLeft".
            editPage(spin->objectName(), [&](Report &r) { r.page.*member = v; });
        });
    }
    // Filled by refreshPage with the printable area left after margins.
    lblPrintable = new QLabel(page);
    lblPrintable->setObjectName(QStringLiteral("lblPrintable"));
    lblPrintable->setWordWrap(true);
    form->addRow(lblPrintable);
    return page;
}

QWidget *DesignPropertyPanel::buildBandPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // Kept so refreshBand can show or hide rows according to the band kind.
    m_bandForm = form;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    edtBandName = new QLineEdit(page);
    edtBandName->setObjectName(QStringLiteral("edtBandName"));
    form->addRow(tr("名称"), edtBandName);
    connect(edtBandName, &QLineEdit::textEdited, this,
            [this](const QString &t) { editBand(QStringLiteral("name"), [&](ReportBand &b) { b.name = t; }); });

    cbbBandKind = new QComboBox(page);
    cbbBandKind->setObjectName(QStringLiteral("cbbBandKind"));
    // One item per kind value from ReportTitle through PageFooter inclusive, with the int value as
    // data for setComboData.
    for (int k = ReportBand::ReportTitle; k <= ReportBand::PageFooter; ++k)
        cbbBandKind->addItem(design::bandKindText(static_cast<ReportBand::Kind>(k)), k);
    form->addRow(tr("类型"), cbbBandKind);
    connect(cbbBandKind, &QComboBox::currentIndexChanged, this, [this] {
        const auto kind = static_cast<ReportBand::Kind>(cbbBandKind->currentData().toInt());
        editBand(QStringLiteral("kind"), [&](ReportBand &b) { b.kind = kind; });
    });

    // A band is at least 1 mm high.
    spnBandHeight = mmSpin(QStringLiteral("spnBandHeight"), 1);
    form->addRow(tr("高度"), spnBandHeight);
    connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editBand(QStringLiteral("height"), [&](ReportBand &b) { b.height = v; }); });

    cbbDataSource = new QComboBox(page);
    cbbDataSource->setObjectName(QStringLiteral("cbbDataSource"));
    // Editable without insertion: a typed name is used as the source but never added to the list.
    cbbDataSource->setEditable(true);
    cbbDataSource->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("数据源"), cbbDataSource);
    // currentTextChanged fires on each keystroke as well as on a pick, so the band follows the
    // typed text; surrounding spaces are dropped.
    connect(cbbDataSource, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        editBand(QStringLiteral("source"), [&](ReportBand &b) { b.dataSource = t.trimmed(); });
    });

    spnRowCount = new QSpinBox(page);
    spnRowCount->setObjectName(QStringLiteral("spnRowCount"));
    // Only positive counts are allowed, up to 10000.
    spnRowCount->setRange(1, 10000);
    spnRowCount->setToolTip(tr("没有数据源时本区域打印的次数"));
    form->addRow(tr("记录数"), spnRowCount);
    connect(spnRowCount, &QSpinBox::valueChanged, this,
            [this](int v) { editBand(QStringLiteral("rows"), [&](ReportBand &b) { b.rowCount = v; }); });

    cbbCondition = new QComboBox(page);
    cbbCondition->setObjectName(QStringLiteral("cbbCondition"));
    cbbCondition->setEditable(true);
    cbbCondition->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("分组字段"), cbbCondition);
    connect(cbbCondition, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        editBand(QStringLiteral("condition"), [&](ReportBand &b) { b.condition = t.trimmed(); });
    });

    spnColumns = new QSpinBox(page);
    spnColumns->setObjectName(QStringLiteral("spnColumns"));
    spnColumns->setRange(1, 50);
    form->addRow(tr("每行列数"), spnColumns);
    connect(spnColumns, &QSpinBox::valueChanged, this,
            [this](int v) { editBand(QStringLiteral("columns"), [&](ReportBand &b) { b.columns = v; }); });
    spnColumnWidth = mmSpin(QStringLiteral("spnColumnWidth"));
    // When the value equals the spin's minimum, the box shows the special text instead of a
    // number.
    spnColumnWidth->setSpecialValueText(tr("自动"));
    form->addRow(tr("列宽"), spnColumnWidth);
    connect(spnColumnWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editBand(QStringLiteral("columnwidth"), [&](ReportBand &b) { b.columnWidth = v; });
    });
    spnColumnGap = mmSpin(QStringLiteral("spnColumnGap"));
    form->addRow(tr("列间距"), spnColumnGap);
    connect(spnColumnGap, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editBand(QStringLiteral("columngap"), [&](ReportBand &b) { b.columnGap = v; }); });

    // Shown only for detail bands; refreshBand fills it with the fields of the nearest master band
    // above.
    cbbMasterKey = new QComboBox(page);
    cbbMasterKey->setObjectName(QStringLiteral("cbbMasterKey"));
    cbbMasterKey->setEditable(true);
    cbbMasterKey->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("主表关联字段"), cbbMasterKey);
    connect(cbbMasterKey, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        editBand(QStringLiteral("masterkey"), [&](ReportBand &b) { b.masterKey = t.trimmed(); });
    });
    // Filled with the fields of the detail band's own source.
    cbbDetailKey = new QComboBox(page);
    cbbDetailKey->setObjectName(QStringLiteral("cbbDetailKey"));
    cbbDetailKey->setEditable(true);
    cbbDetailKey->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(tr("明细关联字段"), cbbDetailKey);
    connect(cbbDetailKey, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        editBand(QStringLiteral("detailkey"), [&](ReportBand &b) { b.detailKey = t.trimmed(); });
    });

    chkStartNewPage = new QCheckBox(tr("从新页开始"), page);
    chkStartNewPage->setObjectName(QStringLiteral("chkStartNewPage"));
    form->addRow(chkStartNewPage);
    connect(chkStartNewPage, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("newpage"), [&](ReportBand &b) { b.startNewPage = on; }); });
    chkPrintOnFirstPage = new QCheckBox(tr("在第一页打印"), page);
    chkPrintOnFirstPage->setObjectName(QStringLiteral("chkPrintOnFirstPage"));
    form->addRow(chkPrintOnFirstPage);
    connect(chkPrintOnFirstPage, &QCheckBox::toggled, this, [this](bool on) {
        editBand(QStringLiteral("firstpage"), [&](ReportBand &b) { b.printOnFirstPage = on; });
    });
    chkPrintIfEmpty = new QCheckBox(tr("无明细时也打印表头表尾"), page);
    chkPrintIfEmpty->setObjectName(QStringLiteral("chkPrintIfEmpty"));
    form->addRow(chkPrintIfEmpty);
    connect(chkPrintIfEmpty, &QCheckBox::toggled, this,
            [this](bool on) { editBand(QStringLiteral("ifempty"), [&](ReportBand &b) { b.printIfEmpty = on; }); });
    return page;
}

QWidget *DesignPropertyPanel::buildObjectPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(4, 4, 4, 4);

    // Name and place
    auto *general = new QGroupBox(tr("常规"), page);
    auto *form = new QFormLayout(general);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lblObjectKind = new QLabel(general);
    lblObjectKind->setObjectName(QStringLiteral("lblObjectKind"));
    form->addRow(tr("类型"), lblObjectKind);
    edtObjectName = new QLineEdit(general);
    edtObjectName->setObjectName(QStringLiteral("edtObjectName"));
    form->addRow(tr("名称"), edtObjectName);
    connect(edtObjectName, &QLineEdit::textEdited, this, [this](const QString &t) {
        editObjects(QStringLiteral("name"), [&](ReportObject &o) { o.name = t.trimmed(); });
    });
    // A minimum of -2000 allows negative values for position and size.
    spnLeft = mmSpin(QStringLiteral("spnLeft"), -2000);
    spnTop = mmSpin(QStringLiteral("spnTop"), -2000);
    spnWidth = mmSpin(QStringLiteral("spnWidth"), -2000);
    spnHeight = mmSpin(QStringLiteral("spnHeight"), -2000);
    form->addRow(tr("左"), spnLeft);
    form->addRow(tr("上"), spnTop);
    form->addRow(tr("宽"), spnWidth);
    form->addRow(tr("高"), spnHeight);
    connect(spnLeft, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObjects(QStringLiteral("left"), [&](ReportObject &o) { o.geometry.moveLeft(v); }); });
    connect(spnTop, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObjects(QStringLiteral("top"), [&](ReportObject &o) { o.geometry.moveTop(v); }); });
    connect(spnWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editObjects(QStringLiteral("width"), [&](ReportObject &o) {
            // Only a line keeps a negative extent; other kinds clamp at 0, e.g. -5 on a rectangle
            // becomes 0.
            o.geometry.setWidth(o.kind == ReportObject::Line ? v : qMax(0.0, v));
        });
    });
    connect(spnHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editObjects(QStringLiteral("height"), [&](ReportObject &o) {
            o.geometry.setHeight(o.kind == ReportObject::Line ? v : qMax(0.0, v));
        });
    });
    outer->addWidget(general);

    // Text, picture file or barcode data
    grpText = new QGroupBox(tr("内容"), page);
    auto *textLayout = new QVBoxLayout(grpText);
    lblText = new QLabel(grpText);
    lblText->setWordWrap(true);
    textLayout->addWidget(lblText);
    memText = new QPlainTextEdit(grpText);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setTabChangesFocus(true);
    memText->setMinimumHeight(60);
    memText->setMaximumHeight(110);
    textLayout->addWidget(memText);
    // textChanged also fires for setPlainText in refreshObject, where no blocker is used, so the
    // m_updating check is what stops that text being written back.
    connect(memText, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        const QString text = memText->toPlainText();
        editObjects(QStringLiteral("text"), [&](ReportObject &o) { o.text = text; });
    });
    chkExpressions = new QCheckBox(tr("计算方括号中的表达式"), grpText);
    chkExpressions->setObjectName(QStringLiteral("chkExpressions"));
    textLayout->addWidget(chkExpressions);
    connect(chkExpressions, &QCheckBox::toggled, this, [this](bool on) {
        editObjects(QStringLiteral("expressions"), [&](ReportObject &o) { o.allowExpressions = on; });
    });
    chkWordWrap = new QCheckBox(tr("自动换行"), grpText);
    chkWordWrap->setObjectName(QStringLiteral("chkWordWrap"));
    textLayout->addWidget(chkWordWrap);
    connect(chkWordWrap, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("wrap"), [&](ReportObject &o) { o.wordWrap = on; }); });
    btnPictureFile = new QPushButton(tr("选择图片文件..."), grpText);
    btnPictureFile->setObjectName(QStringLiteral("btnPictureFile"));
    textLayout->addWidget(btnPictureFile);
    // An empty file name, returned when the dialog is cancelled, leaves the text unchanged; a
    // chosen path replaces the object's text.
    connect(btnPictureFile, &QPushButton::clicked, this, [this] {
        const QString file = FileDialogService::instance().openFile(
            this, tr("选择图片"), QString(), tr("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (!file.isEmpty())
            editObjects(QStringLiteral("text"), [&](ReportObject &o) { o.text = file; });
    });
    chkKeepAspect = new QCheckBox(tr("保持图片比例"), grpText);
    chkKeepAspect->setObjectName(QStringLiteral("chkKeepAspect"));
    textLayout->addWidget(chkKeepAspect);
    connect(chkKeepAspect, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("aspect"), [&](ReportObject &o) { o.keepAspect = on; }); });
    chkShowText = new QCheckBox(tr("条码下方显示文字"), grpText);
    chkShowText->setObjectName(QStringLiteral("chkShowText"));
    textLayout->addWidget(chkShowText);
    connect(chkShowText, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("showtext"), [&](ReportObject &o) { o.showText = on; }); });
    outer->addWidget(grpText);

    // Font and alignment
    grpFont = new QGroupBox(tr("字体与对齐"), page);
    auto *fontForm = new QFormLayout(grpFont);
    fontForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    cbbFontFamily = new QFontComboBox(grpFont);
    cbbFontFamily->setObjectName(QStringLiteral("cbbFontFamily"));
    cbbFontFamily->setMinimumContentsLength(8);
    cbbFontFamily->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fontForm->addRow(tr("字体"), cbbFontFamily);
    // Only the family is taken from the chosen font; size and style come from their own widgets.
    connect(cbbFontFamily, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        editObjects(QStringLiteral("family"), [&](ReportObject &o) { o.font.family = f.family(); });
    });
    spnFontSize = new QDoubleSpinBox(grpFont);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(1, 200);
    spnFontSize->setDecimals(1);
    spnFontSize->setSingleStep(0.5);
    spnFontSize->setSuffix(tr(" 磅"));
    fontForm->addRow(tr("字号"), spnFontSize);
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObjects(QStringLiteral("size"), [&](ReportObject &o) { o.font.pointSize = v; }); });
    auto *styles = new QWidget(grpFont);
    auto *stylesLayout = new QHBoxLayout(styles);
    stylesLayout->setContentsMargins(0, 0, 0, 0);
    chkBold = new QCheckBox(tr("粗体"), styles);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkItalic = new QCheckBox(tr("斜体"), styles);
    chkItalic->setObjectName(QStringLiteral("chkItalic"));
    chkUnderline = new QCheckBox(tr("下划线"), styles);
    chkUnderline->setObjectName(QStringLiteral("chkUnderline"));
    stylesLayout->addWidget(chkBold);
    stylesLayout->addWidget(chkItalic);
    stylesLayout->addWidget(chkUnderline);
    stylesLayout->addStretch();
    fontForm->addRow(styles);
    connect(chkBold, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("bold"), [&](ReportObject &o) { o.font.bold = on; }); });
    connect(chkItalic, &QCheckBox::toggled, this,
            [this](bool on) { editObjects(QStringLiteral("italic"), [&](ReportObject &o) { o.font.italic = on; }); });
    connect(chkUnderline, &QCheckBox::toggled, this, [this](bool on) {
        editObjects(QStringLiteral("underline"), [&](ReportObject &o) { o.font.underline = on; });
    });
    btnTextColor = new QToolButton(grpFont);
    btnTextColor->setObjectName(QStringLiteral("btnTextColor"));
    btnTextColor->setIconSize(QSize(28, 14));
    fontForm->addRow(tr("文字颜色"), btnTextColor);
    // The member pointer tells pickColour which colour field of the selected objects to set.
    connect(btnTextColor, &QToolButton::clicked, this,
            [this] { pickColour(QStringLiteral("textcolour"), &ReportObject::textColor, tr("文字颜色")); });
    cbbHAlign = new QComboBox(grpFont);
    cbbHAlign->setObjectName(QStringLiteral("cbbHAlign"));
    cbbHAlign->addItem(tr("左对齐"), int(Qt::AlignLeft));
    cbbHAlign->addItem(tr("居中"), int(Qt::AlignHCenter));
    cbbHAlign->addItem(tr("右对齐"), int(Qt::AlignRight));
    cbbHAlign->addItem(tr("两端对齐"), int(Qt::AlignJustify));
    fontForm->addRow(tr("水平对齐"), cbbHAlign);
    cbbVAlign = new QComboBox(grpFont);
    cbbVAlign->setObjectName(QStringLiteral("cbbVAlign"));
    cbbVAlign->addItem(tr("顶端"), int(Qt::AlignTop));
    cbbVAlign->addItem(tr("居中"), int(Qt::AlignVCenter));
    cbbVAlign->addItem(tr("底端"), int(Qt::AlignBottom));
    fontForm->addRow(tr("垂直对齐"), cbbVAlign);
    connect(cbbHAlign, &QComboBox::currentIndexChanged, this, [this] {
        const auto h = Qt::Alignment(cbbHAlign->currentData().toInt());
        editObjects(QStringLiteral("halign"), [&](ReportObject &o) {
            // Only the horizontal bits are replaced, e.g. AlignRight|AlignBottom with Centre
            // picked becomes AlignHCenter|AlignBottom.
            o.alignment = (o.alignment & ~Qt::AlignHorizontal_Mask) | h;
        });
    });
    connect(cbbVAlign, &QComboBox::currentIndexChanged, this, [this] {
        const auto v = Qt::Alignment(cbbVAlign->currentData().toInt());
        editObjects(QStringLiteral("valign"), [&](ReportObject &o) {
            // Only the vertical bits are replaced, keeping the horizontal choice.
            o.alignment = (o.alignment & ~Qt::AlignVertical_Mask) | v;
        });
    });
    outer->addWidget(grpFont);

    // Frame and fill
    grpFrame = new QGroupBox(tr("边框与填充"), page);
    auto *frameForm = new QFormLayout(grpFrame);
    frameForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_frameSides = new QWidget(grpFrame);
    auto *sides = new QHBoxLayout(m_frameSides);
    sides->setContentsMargins(0, 0, 0, 0);
    // Each entry pairs the address of a checkbox member with its caption and frame flag, so the
    // loop below can create the box and store it into that member.
    const QList<QPair<QCheckBox **, QPair<QString, int>>> sideBoxes{
        {&chkFrameLeft, {tr("左"), ReportObject::FrameLeft}},
        {&chkFrameTop, {tr("上"), ReportObject::FrameTop}},
        {&chkFrameRight, {tr("右"), ReportObject::FrameRight}},
        {&chkFrameBottom, {tr("下"), ReportObject::FrameBottom}},
    };
    const QStringList sideNames{QStringLiteral("chkFrameLeft"), QStringLiteral("chkFrameTop"),
                                QStringLiteral("chkFrameRight"), QStringLiteral("chkFrameBottom")};
    for (int i = 0; i < sideBoxes.size(); ++i) {
        QCheckBox *box = new QCheckBox(sideBoxes.at(i).second.first, m_frameSides);
        box->setObjectName(sideNames.at(i));
        *sideBoxes.at(i).first = box;
        sides->addWidget(box);
        const int side = sideBoxes.at(i).second.second;
        connect(box, &QCheckBox::toggled, this, [this, side](bool on) {
            // The key includes the flag value, so each side edits under its own key.
            editObjects(QStringLiteral("frame%1").arg(side), [&](ReportObject &o) {
                // Checking a side sets its bit in frameSides and unchecking clears it, leaving the
                // other sides as they are.
                o.frameSides = on ? (o.frameSides | side) : (o.frameSides & ~side);
            });
        });
    }
    sides->addStretch();
    frameForm->addRow(tr("边框"), m_frameSides);
    spnFrameWidth = new QDoubleSpinBox(grpFrame);
    spnFrameWidth->setObjectName(QStringLiteral("spnFrameWidth"));
    spnFrameWidth->setRange(0, 10);
    spnFrameWidth->setDecimals(2);
    spnFrameWidth->setSingleStep(0.1);
    spnFrameWidth->setSuffix(tr(" 毫米"));
    frameForm->addRow(tr("线宽"), spnFrameWidth);
    connect(spnFrameWidth, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editObjects(QStringLiteral("framewidth"), [&](ReportObject &o) { o.frameWidth = v; }); });
    btnFrameColor = new QToolButton(grpFrame);
    btnFrameColor->setObjectName(QStringLiteral("btnFrameColor"));
    btnFrameColor->setIconSize(QSize(28, 14));
    frameForm->addRow(tr("线条颜色"), btnFrameColor);
    connect(btnFrameColor, &QToolButton::clicked, this,
            [this] { pickColour(QStringLiteral("framecolour"), &ReportObject::frameColor, tr("线条颜色")); });
    auto *fill = new QWidget(grpFrame);
    auto *fillLayout = new QHBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    chkFill = new QCheckBox(tr("填充"), fill);
    chkFill->setObjectName(QStringLiteral("chkFill"));
    btnFillColor = new QToolButton(fill);
    btnFillColor->setObjectName(QStringLiteral("btnFillColor"));
    btnFillColor->setIconSize(QSize(28, 14));
    fillLayout->addWidget(chkFill);
    fillLayout->addWidget(btnFillColor);
    fillLayout->addStretch();
    frameForm->addRow(tr("背景"), fill);
    connect(chkFill, &QCheckBox::toggled, this, [this](bool on) {
        editObjects(QStringLiteral("fill"), [&](ReportObject &o) {
            // Turning fill on keeps an existing valid colour or else uses light grey; turning it
            // off stores an invalid QColor, which the panel treats as no fill.
            o.fillColor = on ? (o.fillColor.isValid() ? o.fillColor : QColor(0xf0, 0xf0, 0xf0)) : QColor();
        });
    });
    connect(btnFillColor, &QToolButton::clicked, this,
            [this] { pickColour(QStringLiteral("fillcolour"), &ReportObject::fillColor, tr("背景颜色")); });
    outer->addWidget(grpFrame);

    // Display format
    grpFormat = new QGroupBox(tr("显示格式"), page);
    auto *formatForm = new QFormLayout(grpFormat);
    formatForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    cbbFormatKind = new QComboBox(grpFormat);
    cbbFormatKind->setObjectName(QStringLiteral("cbbFormatKind"));
    cbbFormatKind->addItem(tr("无"), int(ReportDisplayFormat::None));
    cbbFormatKind->addItem(tr("数字"), int(ReportDisplayFormat::Number));
    cbbFormatKind->addItem(tr("日期"), int(ReportDisplayFormat::Date));
    cbbFormatKind->addItem(tr("文本"), int(ReportDisplayFormat::Text));
    formatForm->addRow(tr("类别"), cbbFormatKind);
    cbbFormatPattern = new QComboBox(grpFormat);
    cbbFormatPattern->setObjectName(QStringLiteral("cbbFormatPattern"));
    cbbFormatPattern->setEditable(true);
    cbbFormatPattern->setInsertPolicy(QComboBox::NoInsert);
    formatForm->addRow(tr("格式"), cbbFormatPattern);
    connect(cbbFormatKind, &QComboBox::currentIndexChanged, this, [this] {
        const auto kind = static_cast<ReportDisplayFormat::Kind>(cbbFormatKind->currentData().toInt());
        editObjects(QStringLiteral("formatkind"), [&](ReportObject &o) {
            // Nothing changes when the kind is the same, so an existing pattern survives
            // re-selecting it.
            if (o.format.kind == kind)
                return;
            o.format.kind = kind;
            // A pattern of another kind means nothing here: start from the usual one.
            if (kind == ReportDisplayFormat::Number)
                o.format.pattern = QStringLiteral(",0.00");
            else if (kind == ReportDisplayFormat::Date)
                o.format.pattern = QStringLiteral("yyyy-MM-dd");
            else
                o.format.pattern.clear();
        });
    });
    connect(cbbFormatPattern, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        editObjects(QStringLiteral("pattern"), [&](ReportObject &o) {
            // Patterns are stored only for Number and Date; text typed while the kind is None or
            // Text is dropped.
            if (o.format.kind == ReportDisplayFormat::Number || o.format.kind == ReportDisplayFormat::Date)
                o.format.pattern = t;
        });
    });
    outer->addWidget(grpFormat);
    outer->addStretch();
    return page;
}

// ---------------------------------------------------------------------------------------------
// Showing the selection

void DesignPropertyPanel::refresh()
{
    // While this flag is set, every edit helper returns early, so filling widgets cannot record
    // edits.
    m_updating = true;
    const Report &r = m_document->report();
    const QList<int> &objects = m_document->selectedObjects();
    // An object selection takes priority over a band selection, and the first selected id must
    // still exist; otherwise the band, and after that the page setup, is shown.
    if (!objects.isEmpty() && r.object(objects.first())) {
        m_stack->setCurrentIndex(ObjectPage);
        refreshObject(*r.object(objects.first()), int(objects.size()));
    } else if (const ReportBand *band = r.band(m_document->selectedBand())) {
        m_stack->setCurrentIndex(BandPage);
        refreshBand(*band);
    } else {
        m_stack->setCurrentIndex(PagePage);
        refreshPage();
    }
    m_updating = false;
}

void DesignPropertyPanel::refreshPage()
{
    const Report &r = m_document->report();
    m_heading->setText(tr("页面设置"));
    setLine(edtReportTitle, r.title);
    // A paper loaded from a report but not offered in the list is inserted before the last item,
    // Custom, so Custom stays last and setComboData can find it.
    int paper = cbbPaper->findData(int(r.page.paper));
    if (paper < 0) {
        const QSizeF mm = QPageSize(r.page.paper).size(QPageSize::Millimeter);
        const QSignalBlocker blocker(cbbPaper);
        cbbPaper->insertItem(cbbPaper->count() - 1,
                             QStringLiteral("%1（%2×%3）").arg(QPageSize::name(r.page.paper)).arg(mm.width()).arg(mm.height()),
                             int(r.page.paper));
    }
    setComboData(cbbPaper, int(r.page.paper));
    const bool custom = r.page.paper == QPageSize::Custom;
    // For a standard paper the spins show its size and are disabled; only Custom uses and edits
    // customSize.
    const QSizeF portrait = r.page.pageSize().size(QPageSize::Millimeter);
    setSpin(spnPaperWidth, custom ? r.page.customSize.width() : portrait.width());
    setSpin(spnPaperHeight, custom ? r.page.customSize.height() : portrait.height());
    spnPaperWidth->setEnabled(custom);
    spnPaperHeight->setEnabled(custom);
    setComboData(cbbOrientation, int(r.page.orientation));
    setSpin(spnMarginLeft, r.page.marginLeft);
    setSpin(spnMarginTop, r.page.marginTop);
    setSpin(spnMarginRight, r.page.marginRight);
    setSpin(spnMarginBottom, r.page.marginBottom);
    // Shows the area left after the margins, with one decimal each way.
    const QRectF printable = r.page.printableRect();
    lblPrintable->setText(tr("可打印区域：%1 × %2 毫米")
                              .arg(QString::number(printable.width(), 'f', 1))
                              .arg(QString::number(printable.height(), 'f', 1)));
}

// Chooses the source whose fields a group condition lists: the band's own source, otherwise the
// first MasterData band with a source that comes after it.
QString DesignPropertyPanel::sourceForCondition(const ReportBand &band) const
{
    if (!band.dataSource.isEmpty())
        return band.dataSource;
    // A group header groups the rows of the master band it stands before.
    const Report &r = m_document->report();
    bool after = false;
    for (const ReportBand &b : r.bands) {
        // e.g. bands GroupHeader g, then MasterData m bound to "Orders", give "Orders" for g.
        if (b.id == band.id)
            after = true;
        else if (after && b.kind == ReportBand::MasterData && !b.dataSource.isEmpty())
            return b.dataSource;
    }
    // Used when no later master band has a source.
    return DataSourceRegistry::frxDM;
}

QStringList DesignPropertyPanel::fieldNames(const QString &source) const
{
    // An empty or unknown source gives an empty list rather than a registry lookup result.
    const std::shared_ptr<DataSource> s = source.isEmpty() ? nullptr : m_registry->source(source);
    return s ? s->fieldNames() : QStringList();
}

QStringList DesignPropertyPanel::fieldReferences(const QString &source) const
{
    QStringList refs;
    // Each field becomes a reference built by design::fieldReference, the form a group condition
    // takes.
    for (const QString &f : fieldNames(source))
        refs << design::fieldReference(source, f);
    return refs;
}

void DesignPropertyPanel::refreshBand(const ReportBand &band)
{
    m_heading->setText(design::bandKindText(band.kind) + tr("：") + band.name);
    setLine(edtBandName, band.name);
    setComboData(cbbBandKind, int(band.kind));
    setSpin(spnBandHeight, band.height);

    // The first item is empty so a band can be left without a source; bound names come next, then
    // standard names not already present, compared without case.
    QStringList sources{QString()};
    for (const QString &n : m_registry->boundNames())
        sources << n;
    for (const QString &n : DataSourceRegistry::standardNames()) {
        if (!sources.contains(n, Qt::CaseInsensitive))
            sources << n;
    }
    fillCombo(cbbDataSource, sources, band.dataSource);
    {
        // Integer spins have no helper here, so the blocker is written inline.
        const QSignalBlocker blocker(spnRowCount);
        spnRowCount->setValue(band.rowCount);
    }
    fillCombo(cbbCondition, fieldReferences(sourceForCondition(band)), band.condition);
    {
        const QSignalBlocker blocker(spnColumns);
        spnColumns->setValue(band.columns);
    }
    setSpin(spnColumnWidth, band.columnWidth);
    setSpin(spnColumnGap, band.columnGap);

    // The master source is that of the last MasterData band listed before this band; it stays
    // empty when there is none, which gives empty key choices.
    QString masterSource;
    for (const ReportBand &b : m_document->report().bands) {
        if (b.id == band.id)
            break;
        if (b.kind == ReportBand::MasterData)
            masterSource = b.dataSource;
    }
    fillCombo(cbbMasterKey, fieldNames(masterSource), band.masterKey);
    fillCombo(cbbDetailKey, fieldNames(band.dataSource), band.detailKey);
    setCheck(chkStartNewPage, band.startNewPage);
    setCheck(chkPrintOnFirstPage, band.printOnFirstPage);
    setCheck(chkPrintIfEmpty, band.printIfEmpty);

    // Rows appear only for the kinds that use them, e.g. column settings and row count only for
    // master data, join keys only for detail data.
    const bool data = band.kind == ReportBand::MasterData || band.kind == ReportBand::DetailData;
    const bool master = band.kind == ReportBand::MasterData;
    const bool detail = band.kind == ReportBand::DetailData;
    m_bandForm->setRowVisible(cbbDataSource, data);
    m_bandForm->setRowVisible(spnRowCount, master);
    m_bandForm->setRowVisible(cbbCondition, band.kind == ReportBand::GroupHeader);
    m_bandForm->setRowVisible(spnColumns, master);
    m_bandForm->setRowVisible(spnColumnWidth, master);
    m_bandForm->setRowVisible(spnColumnGap, master);
    m_bandForm->setRowVisible(cbbMasterKey, detail);
    m_bandForm->setRowVisible(cbbDetailKey, detail);
    m_bandForm->setRowVisible(chkStartNewPage, band.kind == ReportBand::GroupHeader || master
                                                   || band.kind == ReportBand::Summary);
    m_bandForm->setRowVisible(chkPrintOnFirstPage,
                              band.kind == ReportBand::PageHeader || band.kind == ReportBand::PageFooter);
    m_bandForm->setRowVisible(chkPrintIfEmpty, detail);
}

// Shows the values of the first selected object o; with count above 1 the per-object fields are
// disabled, matching editObjects, which ignores those keys for several objects.
void DesignPropertyPanel::refreshObject(const ReportObject &o, int count)
{
    const bool single = count == 1;
    m_heading->setText(single ? design::objectKindText(o.kind) + tr("：") + o.name
                              : tr("已选 %1 个对象").arg(count));
    lblObjectKind->setText(design::objectKindText(o.kind));
    setLine(edtObjectName, single ? o.name : QString());
    edtObjectName->setEnabled(single);
    for (QDoubleSpinBox *spin : {spnLeft, spnTop, spnWidth, spnHeight})
        spin->setEnabled(single);
    setSpin(spnLeft, o.geometry.x());
    setSpin(spnTop, o.geometry.y());
    setSpin(spnWidth, o.geometry.width());
    setSpin(spnHeight, o.geometry.height());

    const bool text = o.kind == ReportObject::Text;
    const bool picture = o.kind == ReportObject::Picture;
    // Lines and rectangles have no content, so the content group and the frame side boxes are
    // hidden for them.
    const bool shape = o.kind == ReportObject::Line || o.kind == ReportObject::Rect;

    grpText->setVisible(!shape);
    memText->setEnabled(single);
    // The text is replaced only when it differs, so the editor keeps its cursor during a refresh
    // caused by typing into it.
    if (memText->toPlainText() != o.text)
        memText->setPlainText(o.text);
    // Any kind other than text or picture that reaches here, being no line or rectangle, gets the
    // barcode caption.
    lblText->setText(text      ? tr("文本，方括号中为表达式，如 [frxDM.\"F_code\"]、[SUM(<frxDM.\"F_OriginValue\">)]、[DATE]、[PAGE#]")
                     : picture ? tr("图片文件名，或给出图片的表达式")
                               : tr("条码数据，通常为表达式"));
    chkExpressions->setVisible(!shape);
    setCheck(chkExpressions, o.allowExpressions);
    chkWordWrap->setVisible(text);
    setCheck(chkWordWrap, o.wordWrap);
    chkKeepAspect->setVisible(picture);
    btnPictureFile->setVisible(picture);
    btnPictureFile->setEnabled(single);
    setCheck(chkKeepAspect, o.keepAspect);
    chkShowText->setVisible(o.kind == ReportObject::Barcode);
    setCheck(chkShowText, o.showText);

    grpFont->setVisible(text || o.kind == ReportObject::Barcode);
    {
        const QSignalBlocker blocker(cbbFontFamily);
        // The font combo has no helper, so its change signal is blocked inline.
        cbbFontFamily->setCurrentFont(QFont(o.font.family));
    }
    setSpin(spnFontSize, o.font.pointSize);
    setCheck(chkBold, o.font.bold);
    setCheck(chkItalic, o.font.italic);
    setCheck(chkUnderline, o.font.underline);
    btnTextColor->setIcon(swatch(o.textColor));
    // Each combo is matched against its own half of the alignment, e.g. AlignRight|AlignBottom
    // selects Right and Bottom.
    setComboData(cbbHAlign, int(o.alignment & Qt::AlignHorizontal_Mask));
    setComboData(cbbVAlign, int(o.alignment & Qt::AlignVertical_Mask));
    cbbHAlign->setEnabled(text);
    cbbVAlign->setEnabled(text);

    // The frame group shows for every kind, but shapes get only width, colour and fill, without
    // the side boxes.
    grpFrame->setVisible(true);
    m_frameSides->setVisible(!shape);
    setCheck(chkFrameLeft, o.frameSides & ReportObject::FrameLeft);
    setCheck(chkFrameTop, o.frameSides & ReportObject::FrameTop);
    setCheck(chkFrameRight, o.frameSides & ReportObject::FrameRight);
    setCheck(chkFrameBottom, o.frameSides & ReportObject::FrameBottom);
    setSpin(spnFrameWidth, o.frameWidth);
    btnFrameColor->setIcon(swatch(o.frameColor));
    // Lines cannot be filled; the fill colour button works only while a fill colour is set.
    chkFill->setEnabled(o.kind != ReportObject::Line);
    setCheck(chkFill, o.fillColor.isValid());
    btnFillColor->setIcon(swatch(o.fillColor));
    btnFillColor->setEnabled(o.fillColor.isValid());

    grpFormat->setVisible(text);
    setComboData(cbbFormatKind, int(o.format.kind));
    const bool patterned = o.format.kind == ReportDisplayFormat::Number || o.format.kind == ReportDisplayFormat::Date;
    // The pattern list follows the format kind, and the pattern combo is enabled only for Number
    // and Date.
    fillCombo(cbbFormatPattern,
              o.format.kind == ReportDisplayFormat::Number ? numberPatterns()
              : o.format.kind == ReportDisplayFormat::Date ? datePatterns()
                                                            : QStringList(),
              o.format.pattern);
    cbbFormatPattern->setEnabled(patterned);
}

void DesignPropertyPanel::focusText()
{
    // Does nothing unless the object page is showing with its text editor visible, e.g. never for
    // lines.
    if (m_stack->currentIndex() != ObjectPage || !memText->isVisible())
        return;
    memText->setFocus(Qt::OtherFocusReason);
    memText->selectAll();
}

void DesignPropertyPanel::focusPage()
{
    // With nothing selected, refresh shows the page setup, so the paper combo is visible when it
    // takes focus.
    m_document->clearSelection();
    refresh();
    cbbPaper->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Editing

void DesignPropertyPanel::editPage(const QString &key, const std::function<void(Report &)> &change)
{
    // Page edits carry keys prefixed "page:" and are ignored while refresh is filling the widgets.
    if (m_updating)
        return;
    m_document->editReport(tr("修改页面设置"), change, QStringLiteral("page:") + key);
}

void DesignPropertyPanel::editBand(const QString &key, const std::function<void(ReportBand &)> &change)
{
    if (m_updating)
        return;
    // The id is read once and checked, so an edit for a band that no longer exists does nothing;
    // the key looks like "band:height:3".
    const int id = m_document->selectedBand();
    if (!m_document->report().band(id))
        return;
    m_document->editReport(
        tr("修改区域属性"), [&](Report &r) { change(*r.band(id)); },
        QStringLiteral("band:%1:%2").arg(key).arg(id));
}

void DesignPropertyPanel::editObjects(const QString &key, const std::function<void(ReportObject &)> &change)
{
    if (m_updating)
        return;
    QList<int> ids = m_document->selectedObjects();
    // Name, text and geometry apply to one object only; with several selected, such edits,
    // including a chosen picture file, are ignored.
    const bool personal = key == QLatin1String("name") || key == QLatin1String("text") || key == QLatin1String("left")
        || key == QLatin1String("top") || key == QLatin1String("width") || key == QLatin1String("height");
    if (personal && ids.size() > 1)
        return;
    if (ids.isEmpty())
        return;
    // Sorting makes the key independent of selection order, e.g. ids 7 and 3 give
    // "object:bold:3,7".
    std::sort(ids.begin(), ids.end());
    QStringList idTexts;
    for (int id : ids)
        idTexts << QString::number(id);
    m_document->editReport(
        tr("修改对象属性"),
        [&](Report &r) {
            for (int id : ids) {
                // Ids that no longer resolve to an object are skipped.
                if (ReportObject *o = r.object(id))
                    change(*o);
            }
        },
        QStringLiteral("object:%1:%2").arg(key, idTexts.join(QLatin1Char(','))));
}

void DesignPropertyPanel::pickColour(const QString &key, QColor ReportObject::*member, const QString &title)
{
    const QList<int> &ids = m_document->selectedObjects();
    if (ids.isEmpty())
        return;
    const ReportObject *first = m_document->report().object(ids.first());
    // The dialog starts from the first selected object's colour, or black when that colour is
    // invalid or the object is missing.
    const QColor start = first && (first->*member).isValid() ? first->*member : QColor(Qt::black);
    const QColor chosen = QColorDialog::getColor(start, this, title, QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour, which leaves the objects unchanged.
    if (!chosen.isValid())
        return;
    editObjects(key, [&](ReportObject &o) { o.*member = chosen; });
}

} // namespace toreval
