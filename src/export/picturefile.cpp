/*
 * Encodes a picture as BMP in memory and writes the bytes out through PendingFile; the pixmap
 * overload converts to an image and takes the same path.
 */
#include "picturefile.h"

#include "exporterror.h"
#include "pendingfile.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPixmap>

namespace velentor::exports {

void savePictureBmp(const QImage& picture, const QString& path)
{
    if (picture.isNull())
        throw ExportError(QStringLiteral("Рисунок пуст: сохранять нечего."));
    // Encoding comes first, so a failure there happens before any temporary file exists.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "BMP"))
            throw ExportError(QStringLiteral("Не удалось записать рисунок BMP."));
    }
    PendingFile file(path);
    file.write(bytes.constData(), bytes.size());
    file.commit();
}

void savePictureBmp(const QPixmap& picture, const QString& path)
{
    savePictureBmp(picture.toImage(), path);
}

} // namespace velentor::exports
