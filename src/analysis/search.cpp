// The indicator search: each press selects the next indicator whose name holds the search text.
#include "analysisviews.h"

#include <QComboBox>
#include <QLineEdit>

namespace velentor::analysis {

void findIndicator(LabKind& kind, bool& foundBefore)
{
    QComboBox& picker = *kind.indicatorPicker;
    const QString text = kind.searchBox->text();
    const int count = picker.count();
    const auto select = [&](int i) {
        picker.setCurrentIndex(i);
        kind.searchIndexPastEnd = -1;
        return !text.isEmpty() && picker.itemText(i).contains(text, Qt::CaseSensitive);
    };

    if (!foundBefore) {
        for (int i = 0; i < count; ++i) {
            if (select(i)) {
                foundBefore = true;
                return;
            }
        }
        return;
    }

    // Once the walk has run past the last item the picker shows nothing; the next press goes one step further,
    // until the user picks an item again.
    const int current =
        picker.currentIndex() < 0 && kind.searchIndexPastEnd >= 0 ? kind.searchIndexPastEnd : picker.currentIndex();
    const int start = current + 1;
    if (start >= count) {
        picker.setCurrentIndex(-1);
        kind.searchIndexPastEnd = start;
        return;
    }
    for (int i = start; i < count; ++i)
        if (select(i))
            return;
}

} // namespace velentor::analysis
