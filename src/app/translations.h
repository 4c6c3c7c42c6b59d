#pragma once

class QCoreApplication;

namespace velentor::app {

// The toolkit's own texts in Russian: Qt's translations (standard buttons, the file dialog, validators), and ours for
// the few texts they leave in English. The translators live as long as the application. False when Qt's Russian
// translations are not installed (the package qt6-translations-l10n); ours are installed all the same.
bool installRussianTranslations(QCoreApplication& application);

} // namespace velentor::app
