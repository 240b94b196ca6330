#pragma once
// One undoable step of the designer: the template and the selection before and after it.
// Templates are small plain values, so whole snapshots make undo and redo restore exactly.

#include "reports/ReportModel.h"

#include <QList>
#include <QUndoCommand>

namespace toreval {

class DesignDocument;

struct DesignState
{
    Report report;
    QList<int> objects; // selected objects
    int band = 0;       // the selected band when no object is selected
};

class DesignCommand : public QUndoCommand
{
public:
    // A non-empty merge key joins consecutive steps with the same key (typing in a field,
    // repeated arrow keys) into one step.
    DesignCommand(DesignDocument *document, const QString &text, DesignState before, DesignState after,
                  const QString &mergeKey);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

private:
    DesignDocument *m_document;
    DesignState m_before;
    DesignState m_after;
    QString m_mergeKey;
};

} // namespace toreval
