#pragma once
// The desktop program's names and language: Qt's own texts (the buttons of message
// boxes, the file dialogs, the calendar pop-up) in Simplified Chinese.
#include <QString>

namespace toreval {

// Loads Qt's Simplified Chinese translations once; true when they were found.
// Looks in the folder "translations" beside the program first, then in Qt's own.
bool InstallQtChineseTranslations();

// Before the application object exists: when the desktop's locale is not Chinese, the
// file dialogs' dates follow the Chinese convention too (Qt formats them with the
// system locale, which only the environment sets).
void PreferChineseDatesInQtDialogs();

// Organisation and application names, the Chinese locale and translations. The
// application display name stays unset, so window titles are exactly the captions
// the windows give (the platform would otherwise append the display name).
void SetUpDesktopApplication();

} // namespace toreval
