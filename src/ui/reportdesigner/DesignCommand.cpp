/*
 * Carries out undo and redo by handing a whole saved state back to the document. Merging keeps the
 * first step's before-state and takes the latest step's after-state, so a run of edits undoes in
 * one go.
 */
#include "ui/reportdesigner/DesignCommand.h"

#include "ui/reportdesigner/DesignDocument.h"

namespace toreval {

namespace {
constexpr int kMergeableId = 0x7d51;
}

DesignCommand::DesignCommand(DesignDocument *document, const QString &text, DesignState before, DesignState after,
                             const QString &mergeKey)
    : QUndoCommand(text)
    , m_document(document)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_mergeKey(mergeKey)
{
}

void DesignCommand::undo()
{
    m_document->applyState(m_before);
}

void DesignCommand::redo()
{
    m_document->applyState(m_after);
}

int DesignCommand::id() const
{
    // All mergeable steps share one id, so QUndoStack offers every such neighbour to mergeWith,
    // which then compares the keys; -1 tells the stack never to merge.
    return m_mergeKey.isEmpty() ? -1 : kMergeableId;
}

bool DesignCommand::mergeWith(const QUndoCommand *other)
{
    // This relies on only DesignCommand returning the shared id, since the stack offers merges
    // only between equal ids.
    const auto *next = static_cast<const DesignCommand *>(other);
    if (next->m_mergeKey != m_mergeKey)
        return false;
    // Taking the newer after-state while keeping m_before means one undo goes back to the state
    // before the first of the joined steps.
    m_after = next->m_after;
    return true;
}

} // namespace toreval
