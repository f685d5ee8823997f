// Qt's own texts (the standard buttons, the file dialog and its questions)
// in Japanese, whatever the locale: the program's users read Japanese.
#pragma once

class QCoreApplication;

namespace orvane {

// Installs Qt's Japanese translation on `app`, from Qt's translations
// folder. False when it is not there (package qt6-translations-l10n);
// the texts then stay English.
bool LoadQtJapanese(QCoreApplication& app);

}  // namespace orvane
