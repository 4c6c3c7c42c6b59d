#include "guard.h"

#include "store/storeerror.h"

namespace velentor::app {

void runGuarded(DialogService& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const SilentAbort&) {
    } catch (const store::StoreError& e) {
        dialogs.errorReport(e.message(), e.detail());
    } catch (const std::exception& e) {
        dialogs.errorReport(QString::fromUtf8(e.what()));
    }
}

} // namespace velentor::app
