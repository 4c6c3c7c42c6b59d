#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace velentor::app {

// "О приложении": the coloured strip and the text about the program and its versions.
class AboutPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void build();

private:
    QLabel* Image1 = nullptr;
    QPlainTextEdit* MemoОприложении = nullptr;
};

} // namespace velentor::app
