#pragma once

#include <QCoreApplication>
#include <QLabel>

namespace velentor::app {

// The wait text, shown centred over the window while a long step runs and hidden again however the step ends.
// Paint events are let through on the way in and out, so the text is on screen before the step blocks.
class WaitText
{
public:
    explicit WaitText(QLabel& label) : m_label(label)
    {
        if (QWidget* parent = m_label.parentWidget())
            m_label.move((parent->width() - m_label.width()) / 2, (parent->height() - m_label.height()) / 2);
        m_label.show();
        m_label.raise();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~WaitText()
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_label.hide();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    WaitText(const WaitText&) = delete;
    WaitText& operator=(const WaitText&) = delete;

private:
    QLabel& m_label;
};

} // namespace velentor::app
