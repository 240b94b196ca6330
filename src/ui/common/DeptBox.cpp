/*
 * Fills department and code-list combo boxes from the asset store. fillDeptBoxByScope follows the
 * login's department scope: an own-department operator gets a disabled box holding that one
 * department in a fixed colour; a listed-department operator gets only the permitted names;
 * everyone else gets all names. On a database error the message is shown and the box keeps its
 * items. fillCodeListBox does the same for any code kind and keeps the typed text.
 */
#include "DeptBox.h"
#include "DbErrorMessage.h"

#include "db/AssetStore.h"
#include "db/DbError.h"
#include "ui/common/LoginState.h"
#include "ui/common/TdmData.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

namespace toreval {

namespace {

// The same base and button colours in every colour group, with black disabled text, keep the
// disabled box readable; auto-fill makes the widget paint that background.
void paintFixed(QWidget *w)
{
    QPalette pal = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, QColor(0, 255, 255));
        pal.setColor(g, QPalette::Button, QColor(0, 255, 255));
    }
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(Qt::black));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(Qt::black));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

void fillDeptBoxByScope(QComboBox *box, bool keepText, bool pickOnly)
{
    if (!box)
        return;
    const LoginState &login = LoginState::instance();
    const ScopeCriteria scope = login.scopeCriteria();
    if (scope.scope() == DeptScope::OwnDept) {
        box->clear();
        box->addItem(scope.ownDept());
        box->setEditText(scope.ownDept());
        box->setEnabled(false);
        box->setFocusPolicy(Qt::NoFocus);
        paintFixed(box);
        // An editable box's line edit paints its own background, so it is coloured as well.
        if (QLineEdit *e = box->lineEdit())
            paintFixed(e);
        return;
    }
    TdmData *dm = TdmData::instance();
    if (!dm || !dm->database())
        return;
    // Read before clear, which empties the edit text too.
    const QString text = box->currentText();
    QStringList names;
    try {
        AssetStore store(*dm->database());
        names = scope.scope() == DeptScope::ListedDepts
                    ? store.codeNames(QStringLiteral("usedept"), scope.permittedDepts())
                    : store.codeNames(QStringLiteral("usedept"));
    } catch (const DbError &e) {
        // The box keeps the names it had.
        showDbError(TdmData::tr("操作失败，请检查数据连接... "), e);
        return;
    }
    box->clear();
    box->addItems(names);
    if (pickOnly && scope.scope() == DeptScope::ListedDepts) {
        // An editor's box: an operator of listed departments cannot type another one.
        box->setEditable(false);
        // findText returns -1 when the old text is not among the permitted names, leaving nothing
        // selected.
        box->setCurrentIndex(keepText ? box->findText(text) : -1);
        return;
    }
    // Without keepText the edit text is emptied, even though the list was refilled.
    box->setEditText(keepText ? text : QString());
}

void fillCodeListBox(QComboBox *box, const QString &kind)
{
    TdmData *dm = TdmData::instance();
    if (!box || !dm || !dm->database())
        return;
    const QString text = box->currentText();
    QStringList names;
    try {
        names = AssetStore(*dm->database()).codeNames(kind);
    } catch (const DbError &e) {
        // The box keeps the names it had.
        showDbError(TdmData::tr("操作失败，请检查数据连接... "), e);
        return;
    }
    box->clear();
    box->addItems(names);
    // The text typed before the refill stays in the edit field even when it is not in the new
    // list.
    box->setEditText(text);
}

} // namespace toreval
