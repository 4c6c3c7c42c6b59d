#pragma once

#include <QStringList>

namespace velentor::analysis {

// Where the find button's walk over the indicator names stands. The found-before flag is shared by every kind;
// pastEnd is the kind's own.
struct SearchState
{
    bool& foundBefore;
    // The step the walk reached once it ran past the last item (the picker then shows nothing); -1 otherwise.
    int& pastEnd;
};

// One press of the find button: the index the picker shows afterwards (-1 for nothing), from the items, the index
// it shows now and the typed text. The first hit (until one is found) or the next hit after the current item is
// chosen; a walk that finds nothing stops on the last item it passed.
int stepSearch(const QStringList& items, int current, const QString& text, SearchState state);

} // namespace velentor::analysis
