#pragma once

class QComboBox;
class QString;

namespace toreval {

// Fills a department box by the operator's department scope (the login state):
// scope 1 shows the own department only, fixed, painted cyan and skipped by Tab; scope 2 lists
// the permitted departments (none when the list is empty), pick only (not editable) when
// pickOnly is set; otherwise every department of the code list. The typed text is kept when
// keepText is set, else the box is left empty.
void fillDeptBoxByScope(QComboBox *box, bool keepText = false, bool pickOnly = false);

// Refills a box with the names of a code list ("deltype", "usestate", ...); the typed text stays.
void fillCodeListBox(QComboBox *box, const QString &kind);

} // namespace toreval
