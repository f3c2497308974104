#include "ui_statview/user_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The translations' resource, compiled into this static library: the
// linker keeps it only when it is referred to, so it is registered by name.
static void registerTranslations() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(translations);
    return true;
  }();
  Q_UNUSED(registered);
}

namespace ui_statview {

QString translationFor(const QStringList& languages) {
  registerTranslations();
  for (const QString& name : languages) {
    if (name == QLatin1String("C") || name.startsWith(QLatin1String("C.")) ||
        name == QLatin1String("POSIX")) {
      return {};
    }
    const QLocale locale(name);
    // A name Qt does not know comes back as the C locale: passed over.
    if (locale.language() == QLocale::C) continue;
    if (locale.language() == QLocale::Chinese) return {};
    // "en_GB" -> "en": one translation per language.
    const QString path = QStringLiteral(":/translations/tolvexa-monitor_%1.qm")
                             .arg(locale.name().section(QLatin1Char('_'), 0, 0));
    if (QFile::exists(path)) return path;
  }
  return {};
}

namespace {

QString& chosenLanguage() {
  static QString language = QStringLiteral("zh_CN");
  return language;
}

}  // namespace

bool useQtTranslation(const QString& language) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  const QString name = QStringLiteral("qtbase_") + language;
  for (const QString& folder :
       {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
        QLibraryInfo::location(QLibraryInfo::TranslationsPath)}) {
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) {
      return true;
    }
  }
  delete translator;
  return false;
}

QString windowLanguage() { return chosenLanguage(); }

QString useUserLanguage() {
  const QString path = translationFor(QLocale::system().uiLanguages());
  if (path.isEmpty()) {
    // Qt's texts are in English: only the Chinese window needs theirs.
    useQtTranslation(chosenLanguage());
    return {};
  }
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(path) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return {};
  }
  // ":/translations/tolvexa-monitor_en.qm" -> "en"
  chosenLanguage() = path.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0);
  return path;
}

}  // namespace ui_statview
