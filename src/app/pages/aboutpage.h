#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace velentor::app {

// "О приложении": the coloured strip, the text about the program and its versions, and the data folder in use.
class AboutPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // dataFolder: the folder the program works in, named after the text.
    void build(const QString& dataFolder);

private:
    QLabel* Image1 = nullptr;
    QPlainTextEdit* MemoОприложении = nullptr;
};

} // namespace velentor::app
