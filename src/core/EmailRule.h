#pragma once

#include <QString>
#include <QUrl>

namespace toreval {

// The company e-mail address rule. An address is valid when
//  1. every character is a letter A-Z or a-z, a digit, "-", ".", "_" or "@";
//  2. it contains "@" and does not contain "..";
//  3. the part before the first "@" is not empty;
//  4. the part after the first "@" has more than 3 characters and at least three characters
//     follow its first ".".
// The text is checked as it stands (callers trim it first).
bool isValidEmail(const QString &address);

// What a double click on the e-mail field opens: "mailto:" + trimmed address + "?subject", or
// the empty text when the trimmed address is not valid.
QString mailtoText(const QString &typed);

// What a double click on the homepage field opens: the trimmed text, with "http:\\" put in
// front unless it is empty or already names a web scheme ("http:" or "https:", in any letter
// case); "" for an empty text.
QString homepageText(const QString &typed);

// homepageText() as a URL that can be opened on this platform: backslashes read as slashes,
// as the desktop shell of the original system read them. Empty for an empty text.
QUrl homepageUrl(const QString &typed);

} // namespace toreval
