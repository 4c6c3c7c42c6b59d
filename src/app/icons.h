#pragma once

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QStyle>

namespace velentor::app {

// The style's standard icons, decoded once: the window shows the same few icons on a hundred buttons.
inline QIcon standardIcon(QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> cache;
    static const bool cleanup = [] {
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(cleanup);
    auto it = cache.constFind(which);
    if (it == cache.constEnd())
        it = cache.insert(which, QApplication::style()->standardIcon(which));
    return *it;
}

} // namespace velentor::app
