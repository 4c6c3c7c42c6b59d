#include "splash.h"

#include <QPainter>
#include <QPainterPath>

namespace velentor::app {

namespace {
// The picture is designed on this canvas and stretched to the label, as a scaled picture would be.
constexpr qreal kWidth = 448;
constexpr qreal kHeight = 232;
} // namespace

SplashPicture::SplashPicture(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SplashPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(0xE8, 0xF4, 0xF8));
    gradient.setColorAt(1, QColor(0xB8, 0xD8, 0xE8));
    p.fillRect(rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / kWidth, height() / kHeight);
    p.setPen(QPen(QColor(0xDC, 0x14, 0x3C, 90), 3.5));
    QPainterPath pulse;
    pulse.moveTo(0, 187);
    const QPointF points[] = {{140, 187}, {157, 157}, {173, 213}, {190, 140}, {207, 187}, {kWidth, 187}};
    for (const QPointF& pt : points)
        pulse.lineTo(pt);
    p.drawPath(pulse);
}

} // namespace velentor::app
