/*
 * Ranks a chart's points by importance, then walks a ranking and greedily keeps each label that
 * still has room. The two steps share only point indices and hold no state between calls. A label
 * once placed is not given up for a later one, so the order passed in decides which labels win.
 */
#include "chartlabels.h"

#include <algorithm>
#include <numeric>

namespace velentor::analysis {

QList<int> labelOrder(const QList<double>& values, const QList<bool>& flagged)
{
    const int n = static_cast<int>(values.size());
    QList<int> order;
    if (n == 0)
        return order;
    order.reserve(n);
    QList<bool> taken(n, false);
    // Ignores repeats and indices out of range, so the calls below may overlap: with one value,
    // all of them come down to index 0.
    const auto take = [&](int i) {
        if (i >= 0 && i < n && !taken[i]) {
            taken[i] = true;
            order << i;
        }
    };
    take(0);
    take(n - 1);
    take(static_cast<int>(std::max_element(values.cbegin(), values.cend()) - values.cbegin()));
    take(static_cast<int>(std::min_element(values.cbegin(), values.cend()) - values.cbegin()));
    // The flag list may be shorter than the values; points past its end count as unflagged.
    for (int i = 0; i < n; ++i)
        if (i < flagged.size() && flagged[i])
            take(i);
    for (int i = 0; i < n; ++i)
        take(i);
    return order;
}

QList<int> fittingLabels(const QList<QRectF>& boxes, const QList<int>& order, const QRectF& bounds,
                         const QList<QRectF>& markers, qreal gap)
{
    // The markers by their left edge, so that a box is checked only against those that reach under it: a chart of
    // thousands of points stays quick.
    QList<int> byLeft(markers.size());
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::sort(byLeft.begin(), byLeft.end(), [&](int a, int b) { return markers.at(a).left() < markers.at(b).left(); });
    qreal widestMarker = 0;
    for (const QRectF& m : markers)
        widestMarker = std::max(widestMarker, m.width());
    const auto coversMarker = [&](int i, const QRectF& box) {
        // No marker is wider than widestMarker, so one starting further left cannot reach the box:
        // with a box at 100 and a widest marker of 8, the search starts at 92.
        auto it = std::lower_bound(byLeft.cbegin(), byLeft.cend(), box.left() - widestMarker,
                                   [&](int m, qreal x) { return markers.at(m).left() < x; });
        for (; it != byLeft.cend() && markers.at(*it).left() <= box.right(); ++it)
            if (*it != i && box.intersects(markers.at(*it)))
                return true;
        return false;
    };
    QList<int> drawn;
    QList<QRectF> placed;
    for (const int i : order) {
        if (i < 0 || i >= boxes.size())
            continue;
        const QRectF box = boxes.at(i);
        if (!bounds.contains(box))
            continue;
        // Only the new box is widened, so the clearance is one gap, not two.
        const QRectF spaced = box.adjusted(-gap, -gap, gap, gap);
        const auto overlaps = [&](const QRectF& other) { return spaced.intersects(other); };
        if (std::any_of(placed.cbegin(), placed.cend(), overlaps) || coversMarker(i, box))
            continue;
        placed << box;
        drawn << i;
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

} // namespace velentor::analysis
