#pragma once

#include <QToolButton>

namespace velentor::app {

// A tool button that acts on a double click only.
class DoubleClickButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QToolButton::mouseDoubleClickEvent(event);
        emit doubleClicked();
    }
};

} // namespace velentor::app
