// The language of the window's texts. They are written in Chinese, which is
// what the window shows unless the user's languages ask for one it has a
// translation for (English). The translations are compiled into the
// program, so the build tree, the Debian package and the Windows folder
// find them alike, with no path to look up.
#pragma once

#include <QString>
#include <QStringList>

namespace ui_statview {

// The translation for the first of languages (most preferred first, as
// QLocale::uiLanguages() gives them: "en-GB", "zh-CN", "C") that is either
// Chinese or has a translation: its resource path, or empty for the Chinese
// texts. "C" and "POSIX" mean the texts as written; languages without a
// translation are passed over.
QString translationFor(const QStringList& languages);

// Installs into the application the translation for the user's languages
// (QLocale::system().uiLanguages(): LANGUAGE, LC_ALL, LC_MESSAGES and LANG
// on Linux, the display language on Windows), before any window is made.
// Returns the resource path installed, or empty when the texts stay as
// written.
//
// Qt's own texts (a line edit's menu, standard buttons, its messages) are
// put in the window's language too: for the Chinese window, Qt's
// translation qtbase_zh_CN.qm, looked for in the folder "translations"
// beside the program (the Windows packages carry it there) and then in
// Qt's translations folder (Debian's qttranslations5-l10n). Without it
// they stay in English, Qt's own language.
QString useUserLanguage();

// Installs Qt's translation of its own texts into language ("zh_CN"),
// from the folders above; false where none is found.
bool useQtTranslation(const QString& language);

// The window's language as useUserLanguage() chose it: "zh_CN", the
// texts as written, until a translation is installed, then its language
// ("en").
QString windowLanguage();

}  // namespace ui_statview
