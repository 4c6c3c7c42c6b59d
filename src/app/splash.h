#pragma once

#include <QLabel>

namespace velentor::app {

// The closed window's picture: a pale blue gradient with a pulse line, painted straight at the label's size on
// each paint (no picture to make or scale first, which would cost the start noticeable time).
class SplashPicture : public QLabel
{
    Q_OBJECT
public:
    explicit SplashPicture(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velentor::app
