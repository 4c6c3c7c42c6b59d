// A chart picture carries a person's name and values: it is written for its owner only, and whole or not at all.

#include "export/exporterror.h"
#include "export/picturefile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velentor;

namespace {

// Returns 0 when stat fails, so a missing file shows up as a mismatch with 0600. The mask 07777
// keeps the setuid, setgid and sticky bits too, so a comparison with 0600 rules those out as well.
unsigned modeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

QImage samplePicture()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Integer division keeps y within the 40 rows: x = 0 gives 0 and x = 63 gives 2520 / 64 = 39,
    // so the red line ends exactly in the corner (63, 39).
    for (int x = 0; x < 64; ++x)
        image.setPixel(x, x * 40 / 64, qRgb(200, 0, 0));
    return image;
}

class PictureFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Even a permissive umask must not open the picture to others.
        oldMask = ::umask(0);
    }
    // The umask belongs to the whole process, so it has to go back for the tests that run after
    // this one.
    void TearDown() override { ::umask(oldMask); }
    // Hidden entries are listed too, because a temporary file with a leading dot would otherwise
    // escape the checks for leftovers.
    QStringList entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    mode_t oldMask = 0;
};

TEST_F(PictureFile, IsABmpReadableByItsOwnerOnlyNewOrReplacingAnOpenFile)
{
    const QString path = dir.filePath("График анализа.bmp");
    {
        // An earlier picture readable by everyone, as an older version wrote them.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    for (const QString& target : {dir.filePath("новый.bmp"), path}) {
        SCOPED_TRACE(target.toStdString());
        exports::savePictureBmp(samplePicture(), target);
        EXPECT_EQ(modeOf(target), 0600u);
        QImageReader reader(target);
        EXPECT_EQ(reader.format(), "bmp");
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), samplePicture().size());
        // The corner pixel is the end of the red line, so a picture that came back blank, flipped
        // or cut short would differ here.
        EXPECT_EQ(back.pixel(63, 39), samplePicture().pixel(63, 39));
    }
    EXPECT_EQ(entries(), (QStringList{"График анализа.bmp", "новый.bmp"}));
}

TEST_F(PictureFile, AFailureSaysWhyAndLeavesNothingBehind)
{
    const QString existing = dir.filePath("был.bmp");
    exports::savePictureBmp(samplePicture(), existing);
    const QByteArray before = [&] {
        QFile f(existing);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The first case aims at a file that already exists, so the comparison with its earlier bytes
    // below shows whether a refused picture damages it.
    const std::pair<QImage, QString> cases[] = {
        {QImage(), existing},                                 // nothing to draw
        {samplePicture(), dir.filePath("нет папки/рис.bmp")}, // no such folder
    };
    for (const auto& [picture, target] : cases) {
        SCOPED_TRACE(target.toStdString());
        try {
            exports::savePictureBmp(picture, target);
            ADD_FAILURE() << "no failure";
        } catch (const exports::ExportError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(entries(), QStringList{"был.bmp"});
}

} // namespace
