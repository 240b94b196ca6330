/*
 * Reads every editor below a root widget into one text of "objectName=value" parts joined by the
 * 0x1f separator character, so two snapshots taken at different times can be compared for
 * equality. Spin boxes, line edits, combo boxes, plain and rich text editors and checkable buttons
 * each add one part, and other widgets add none.
 */
#include "FormSnapshot.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace toreval {

QString FormSnapshot(const QWidget *root)
{
    QStringList parts;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
            parts << spin->text();
        else if (auto *line = qobject_cast<const QLineEdit *>(w)) {
            // The line edit inside a spin box or an editable combo box is read through its owner.
            if (!qobject_cast<const QAbstractSpinBox *>(line->parentWidget())
                && !qobject_cast<const QComboBox *>(line->parentWidget()))
                parts << line->text();
        } else if (auto *combo = qobject_cast<const QComboBox *>(w))
            parts << combo->currentText();
        else if (auto *plain = qobject_cast<const QPlainTextEdit *>(w))
            parts << plain->toPlainText();
        else if (auto *rich = qobject_cast<const QTextEdit *>(w))
            parts << rich->toPlainText();
        else if (auto *button = qobject_cast<const QAbstractButton *>(w); button && button->isCheckable())
            parts << (button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else
            continue;
        // Only a branch that just added a part reaches here, so the last part is that widget's
        // value. A widget with no object name still gets a bare "=" prefix.
        parts.last().prepend(w->objectName() + QLatin1Char('='));
    }
    return parts.join(QChar(0x1f));
}

} // namespace toreval
