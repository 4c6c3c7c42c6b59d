#pragma once

#include <QString>

class QImage;
class QPixmap;

namespace velentor::exports {

// Saves picture as a BMP file at path, readable by its owner only (mode 0600), since a chart carries a person's
// name and values. The file is written under a temporary name beside path and renamed over it once complete, so a
// failure leaves an earlier file at path as it was. Throws ExportError with a readable message.
void savePictureBmp(const QImage& picture, const QString& path);
void savePictureBmp(const QPixmap& picture, const QString& path);

} // namespace velentor::exports
