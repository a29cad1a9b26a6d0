// Qt's own texts in Japanese: the standard dialogs (file and folder
// choosers) and buttons speak the programs' language whatever the
// system's locale, as every text of the programs is Japanese. The
// translations are Qt's (Debian's qt6-translations-l10n). Header only: the
// calibration program uses it too.
#pragma once
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Installs Qt's Japanese translations into the application and makes
// Japanese the default locale; false when the translations are not there
// (Qt's texts then stay English).
inline bool LoadQtJapanese(QCoreApplication* app) {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}
