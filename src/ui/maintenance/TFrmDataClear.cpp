/*
 * Deletes the groups of data the user ticks, through DataClearStore::clear. There is one checkbox
 * per DataClearStore::Choice, in enum order, so m_boxes, kBoxNames and ticked() all share the
 * enum's numbering. Ticking or unticking the asset box sets every box that
 * DataClearStore::followsAssets names to the same state. btnOKClick asks a question whose default
 * is No, offers a backup into the stored folder, then clears, logs and reports.
 */
#include "TFrmDataClear.h"
#include "ui/common/DbErrorMessage.h"

#include "MaintenanceShared.h"

#include "ui/common/MessageService.h"
#include "ui/common/OperationLog.h"
#include "ui/common/Placement.h"
#include "ui/common/TdmData.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace toreval {

namespace {
// Indexed by Choice; the size ChoiceCount keeps the names and the enum the same length.
const char *const kBoxNames[DataClearStore::ChoiceCount] = {
    "chkAssets",  "chkRepairs",     "chkLoans",     "chkTransfers", "chkAccessories",
    "chkPictures", "chkMaintenance", "chkDocuments", "chkCodes",     "chkCategories"};
} // namespace

TFrmDataClear::TFrmDataClear(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataClear"));
    setWindowTitle(tr("数据清理"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(tr("    清理掉不需要的数据，及测试数据，数据被清理将不能恢复，请做好备份"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    note->setMinimumWidth(460);
    layout->addWidget(note);

    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    for (int i = 0; i < DataClearStore::ChoiceCount; ++i) {
        auto *box = new QCheckBox(DataClearStore::caption(DataClearStore::Choice(i)), group);
        box->setObjectName(QString::fromLatin1(kBoxNames[i]));
        // Ten boxes fall into two columns of five: i = 7 goes to row 2, column 1.
        grid->addWidget(box, i % 5, i / 5);
        m_boxes << box;
    }
    layout->addWidget(group);
    // The asset register takes the six record boxes after it along.
    connect(m_boxes.at(DataClearStore::Assets), &QCheckBox::toggled, this, [this](bool on) {
        // Following boxes copy the asset box in both directions, but can still be changed one by
        // one afterwards.
        for (int i = 0; i < DataClearStore::ChoiceCount; ++i)
            if (DataClearStore::followsAssets(DataClearStore::Choice(i)))
                m_boxes.at(i)->setChecked(on);
    });

    layout->addLayout(ButtonRow(this, {{"btnAll", tr("全选"), [this] { btnAllClick(); }},
                                       {"btnNone", tr("不选"), [this] { btnNoneClick(); }},
                                       {"btnOK", tr("确定"), [this] { btnOKClick(); }},
                                       {"btnClose", tr("关闭"), nullptr}}));
}

void TFrmDataClear::Execute(QWidget *parent)
{
    TFrmDataClear frm(parent);
    DispFormPos(&frm, 1);
    frm.exec();
}

QList<DataClearStore::Choice> TFrmDataClear::ticked() const
{
    QList<DataClearStore::Choice> out;
    // Box i stands for Choice(i), because the constructor appended them in that order.
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes.at(i)->isChecked())
            out << DataClearStore::Choice(i);
    return out;
}

void TFrmDataClear::btnAllClick()
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(true);
}

void TFrmDataClear::btnNoneClick()
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(false);
}

void TFrmDataClear::btnOKClick()
{
    const QString question = tr("数据清理，将删除所有列表框所选中的所有数据表的数据，") + QLatin1Char('\r') +
                             tr("建议您在清理之前，备份当前数据，真的要清除当前数据吗？");
    if (AskDestructive(question, this) != AnswerYes)
        return;
    // With nothing ticked no backup is offered, and clear is still called with an empty list. A
    // backup that returns false stops everything before anything is deleted.
    const QList<DataClearStore::Choice> choices = ticked();
    // The backup the question recommends, offered before anything is deleted.
    if (!choices.isEmpty() && ShowMess(tr("清理之前先备份当前数据吗？"), MsgQuestion) == AnswerYes &&
        !BackupIntoFolder(StoredBackupFolder(), false, this))
        return;
    // A missing database is turned into a DbError, so the one handler below reports it.
    Database *db = dmData ? dmData->database() : nullptr;
    try {
        if (!db)
            throw DbError(tr("数据库未连接"));
        // The wait cursor is restored on both the success path and the catch path.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        DataClearStore::clear(*db, choices);
        QApplication::restoreOverrideCursor();
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        showDbError(tr("操作失败，请检查连接..."), e);
        return;
    }
    // Logged and reported only after clear returned without throwing.
    logOperation(DataClearStore::logText(choices));
    ShowMess(tr("数据清理成功！"), MsgInformation);
}

} // namespace toreval
