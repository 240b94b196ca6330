#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace toreval {

// Category codes are built of 3-digit groups, one per level (001, 001002, ...). The tree's
// root is not stored; it stands for the code "000" and its children have the empty prefix.
inline constexpr int kCategoryGroupLength = 3;

enum CategoryCodeMode : int {
    NextSiblingCode = 1, // the next code on the level of the given code
    NextChildCode = 2,   // the next code below the given code
};

QString rootCode(); // "000"

// The prefix whose direct children are searched for the highest code: the code without its
// last group (sibling mode) or the whole code (any other mode). The root code "000" in child
// mode stands for the empty prefix.
QString prefixForNext(const QString &code, int mode);

// Next free code, given the highest code found among the prefix and its direct children
// (maxCode, empty when there is none). Sibling mode cuts maxCode to the code's length; child
// mode appends "000" when maxCode is the parent itself. A maxCode shorter than one group
// gives "001"; otherwise the last group is increased by one ("005" -> "006", "099" -> "100").
// Returns nothing when the level already holds 999 (a level holds 001 to 999 only) or when
// the last group is not three digits.
std::optional<QString> nextCodeFromMax(const QString &code, const QString &maxCode, int mode);

// Category path from the names of the first-level ancestor down to the category itself:
// two backslashes, then the names separated by one backslash (["A", "B"] -> \\A\B). An empty
// list gives the root path (two backslashes). Runs of three backslashes collapse to two.
QString categoryPath(const QStringList &namesFromTop);

// Path of a new child named name under the category whose path is parentPath: the root path
// "\\" (after trimming) gives "\\" + name, any other path gives parentPath + "\" + name.
// Runs of three backslashes collapse to two.
QString childCategoryPath(const QString &parentPath, const QString &name);

// Replaces every run of three backslashes by two.
QString collapseCategoryPath(const QString &path);

} // namespace toreval
