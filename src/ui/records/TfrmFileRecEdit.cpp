/*
 * Edits one document row of the register's current asset: date, type, keeper, name, location and
 * two notes, above a read-only asset summary. The constructor builds the form and loads a blank
 * record at once. LoadRecord fills the controls from m_loaded and input() reads them back trimmed.
 * The base window's save path calls validate, then addRecord or updateRecord, and names the row
 * through logKind and logName. Both combo boxes refill their lists from the code tables each time
 * they take focus, and the location can be picked with a file chooser and opened with the
 * desktop's handler.
 */
#include "TfrmFileRecEdit.h"

#include "db/Database.h"
#include "ui/common/DateTyping.h"
#include "ui/common/DeptBox.h"
#include "ui/common/DesktopService.h"
#include "ui/common/MessageService.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"
#include "core/Clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace toreval {

TfrmFileRecEdit::TfrmFileRecEdit(QWidget *parent)
    : AttachmentEditWindow(3, "设备文档信息 - 新增", "设备文档信息 - 修改", parent)
{
    setObjectName(QStringLiteral("frmFileRecEdit"));
    auto *box = new QGroupBox(tr("文档信息"), this);
    auto *g = new QGridLayout(box);
    auto label = [box](const char *text) {
        auto *l = new QLabel(tr(text), box);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Editable combo boxes, so a value not yet in the code list can still be typed; the filter
    // installed here lets eventFilter refill the list when the box gains focus.
    auto list = [this, box](const char *name) {
        auto *c = new QComboBox(box);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->installEventFilter(this);
        return c;
    };
    auto memo = [box](const char *name) {
        auto *m = new QPlainTextEdit(box);
        m->setObjectName(QLatin1String(name));
        // Tab leaves the note instead of inserting a tab character, so the keyboard keeps moving
        // through the form.
        m->setTabChangesFocus(true);
        m->setFixedHeight(54);
        return m;
    };
    dtpFileDate = new QDateEdit(box);
    dtpFileDate->setObjectName(QStringLiteral("dtpFileDate"));
    dtpFileDate->setCalendarPopup(true);
    dtpFileDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    EnableDateTyping(dtpFileDate);
    cbbFileType = list("cbbFileType");
    cbbEmpName = list("cbbEmpName");
    edtFileName = new QLineEdit(box);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    edtFileName->setMaxLength(255);
    edtAddress = new QLineEdit(box);
    edtAddress->setObjectName(QStringLiteral("edtAddress"));
    edtAddress->setMaxLength(255);
    SpeedButton1 = new QToolButton(box);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    SpeedButton1->setToolTip(tr("选择文件"));
    BitBtn1 = new QPushButton(tr("打开"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    memo1 = memo("memo1");
    Memo2 = memo("Memo2");
    // Parented to the window rather than the group box; it is placed in the asset summary box
    // below and handed to finishLayout.
    Memo3 = new QPlainTextEdit(this);
    Memo3->setObjectName(QStringLiteral("Memo3"));

    g->addWidget(label("文档日期："), 0, 0);
    g->addWidget(dtpFileDate, 0, 1);
    g->addWidget(label("文档类型："), 0, 2);
    g->addWidget(cbbFileType, 0, 3);
    g->addWidget(label("管理人员："), 1, 0);
    g->addWidget(cbbEmpName, 1, 1);
    g->addWidget(label("文档名称："), 1, 2);
    g->addWidget(edtFileName, 1, 3);
    g->addWidget(label("存放位置："), 2, 0);
    auto *where = new QHBoxLayout;
    where->setSpacing(2);
    where->addWidget(edtAddress, 1);
    where->addWidget(SpeedButton1);
    where->addWidget(BitBtn1);
    g->addLayout(where, 2, 1, 1, 3);
    g->addWidget(label("文档内容："), 3, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(memo1, 3, 1, 1, 3);
    g->addWidget(label("备注信息："), 4, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(Memo2, 4, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto *summaryBox = new QGroupBox(tr("资产信息"), this);
    auto *sv = new QVBoxLayout(summaryBox);
    sv->addWidget(Memo3);
    formLayout()->addWidget(box);
    formLayout()->addWidget(summaryBox, 1);
    finishLayout(Memo3);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmFileRecEdit::chooseFile);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmFileRecEdit::openFile);
    resize(620, 520);
    // A freshly built window already shows a blank record dated today, before ShowEditor picks a
    // mode.
    LoadRecord(false);
}

void TfrmFileRecEdit::Execute(QWidget *parent, int mode)
{
    TfrmFileRecEdit window(parent);
    DispFormPos(&window, 1);
    window.ShowEditor(mode);
}

bool TfrmFileRecEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The lists are refilled on every focus-in, so a code added elsewhere appears the next time
    // the box is entered; without an open database the boxes keep what they hold. Every event
    // still goes on to the base filter.
    if (event->type() == QEvent::FocusIn && dmData && dmData->database()) {
        if (watched == cbbFileType)
            fillCodeListBox(cbbFileType, QStringLiteral("filetype"));
        else if (watched == cbbEmpName)
            fillCodeListBox(cbbEmpName, QStringLiteral("user"));
    }
    return AttachmentEditWindow::eventFilter(watched, event);
}

void TfrmFileRecEdit::LoadRecord(bool fromCurrent)
{
    // Reset first: if no stored document is found for m_currentId, the controls show an empty
    // record dated today rather than the previous one.
    m_loaded = DocumentRecord();
    m_loaded.fileDate = Clock::today();
    loadCurrent(fromCurrent, [this](AttachmentStore &store) {
        if (const auto r = store.document(m_currentId))
            m_loaded = *r;
    });
    const DocumentRecord &r = m_loaded;
    // A stored row without a valid date still shows today.
    dtpFileDate->setDate(r.fileDate.isValid() ? r.fileDate : Clock::today());
    cbbFileType->setEditText(r.fileType);
    cbbEmpName->setEditText(r.empName);
    edtFileName->setText(r.fileName);
    edtAddress->setText(r.address);
    memo1->setPlainText(r.memo1);
    Memo2->setPlainText(r.memo2);
    fillSummary();
}

DocumentRecord TfrmFileRecEdit::input() const
{
    DocumentRecord r;
    r.fileDate = dtpFileDate->date();
    r.fileType = cbbFileType->currentText().trimmed();
    r.empName = cbbEmpName->currentText().trimmed();
    r.fileName = edtFileName->text().trimmed();
    r.address = edtAddress->text().trimmed();
    r.memo1 = memo1->toPlainText().trimmed();
    r.memo2 = Memo2->toPlainText().trimmed();
    return r;
}

void TfrmFileRecEdit::chooseFile()
{
    const QString file = FileDialogService::instance().openFile(this, tr("选择文档文件"), QString(),
                                                                tr("所有文件(*.*)"));
    // An empty result, as from a cancelled chooser, leaves both fields as they were.
    if (file.isEmpty())
        return;
    // The location gets the full path and the name only the file part, e.g. choosing
    // /docs/plan.pdf sets the location to that path and the name to plan.pdf.
    edtAddress->setText(QFileInfo(file).absoluteFilePath());
    edtFileName->setText(QFileInfo(file).fileName());
}

void TfrmFileRecEdit::openFile()
{
    QString why;
    // The trimmed location is passed as typed; on failure the reason the service gives is shown in
    // a warning.
    if (!DesktopService::instance().open(edtAddress->text().trimmed(), &why))
        ShowMess(tr("无法打开文档：%1").arg(why), MsgWarning);
}

bool TfrmFileRecEdit::validate()
{
    // Only the name is required; every other field may be left empty.
    if (edtFileName->text().trimmed().isEmpty()) {
        ShowMess(tr("文档名称不能为空！"), MsgInformation);
        edtFileName->setFocus();
        return false;
    }
    return true;
}

int TfrmFileRecEdit::addRecord(AttachmentStore &store, int mainId)
{
    return store.addDocument(mainId, input());
}

AttachmentStore::Outcome TfrmFileRecEdit::updateRecord(AttachmentStore &store)
{
    // The store receives both the record as it was loaded and the one now typed.
    return store.updateDocument(m_currentId, m_loaded, input());
}

QWidget *TfrmFileRecEdit::firstControl() const
{
    return dtpFileDate;
}

QString TfrmFileRecEdit::logKind() const
{
    return tr("文档");
}

QString TfrmFileRecEdit::logName() const
{
    return edtFileName->text().trimmed();
}

} // namespace toreval
