// The indicator search: each press selects the next indicator whose name holds the search text.
#include "search.h"

namespace velentor::analysis {

int stepSearch(const QStringList& items, int current, const QString& text, SearchState state)
{
    const int count = static_cast<int>(items.size());
    int shown = current;
    const auto select = [&](int i) {
        shown = i;
        state.pastEnd = -1;
        return !text.isEmpty() && items.at(i).contains(text, Qt::CaseSensitive);
    };

    if (!state.foundBefore) {
        for (int i = 0; i < count; ++i) {
            if (select(i)) {
                state.foundBefore = true;
                return shown;
            }
        }
        return shown;
    }

    // Once the walk has run past the last item the picker shows nothing; the next press goes one step further,
    // until the user picks an item again.
    const int from = current < 0 && state.pastEnd >= 0 ? state.pastEnd : current;
    const int start = from + 1;
    if (start >= count) {
        state.pastEnd = start;
        return -1;
    }
    for (int i = start; i < count; ++i)
        if (select(i))
            return shown;
    return shown;
}

} // namespace velentor::analysis
