#include "guard.h"

#include "store/storeerror.h"

namespace velentor::app {

QString libraryWords(const QString& engineText)
{
    return QStringLiteral("Слова библиотеки SQLite (по-английски):\n") + engineText;
}

void runGuarded(DialogService& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const SilentAbort&) {
    } catch (const store::StoreError& e) {
        // The reason says it in Russian with what to do; the engine's own (English) words only follow, marked.
        if (e.reason().isEmpty())
            dialogs.errorReport(e.message(), e.engineText().isEmpty() || e.engineText() == e.message()
                                                 ? QString()
                                                 : libraryWords(e.engineText()));
        else
            dialogs.errorReport(e.reason(), e.engineText().isEmpty() ? QString() : libraryWords(e.engineText()));
    } catch (const std::exception& e) {
        dialogs.errorReport(QString::fromUtf8(e.what()));
    }
}

} // namespace velentor::app
