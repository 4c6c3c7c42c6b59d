#include "translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velentor::app {

namespace {

// The toolkit's texts that Qt's Russian translations leave in English, by context and source text.
class ToolkitTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (!context || !sourceText)
            return {};
        return texts().value(QString::fromLatin1(context) + QLatin1Char('\n') + QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }

private:
    static const QHash<QString, QString>& texts()
    {
        // The file dialog's type column comes from the file icon provider (a file's type is its MIME type's
        // comment, in the user's language).
        static const QHash<QString, QString> table = {
            {QStringLiteral("QAbstractFileIconProvider\nFolder"), QStringLiteral("Папка")},
            {QStringLiteral("QAbstractFileIconProvider\nFile Folder"), QStringLiteral("Папка")},
            {QStringLiteral("QAbstractFileIconProvider\nDrive"), QStringLiteral("Диск")},
            {QStringLiteral("QAbstractFileIconProvider\nFile"), QStringLiteral("Файл")},
            {QStringLiteral("QAbstractFileIconProvider\n%1 File"), QStringLiteral("Файл %1")},
            {QStringLiteral("QAbstractFileIconProvider\nAlias"), QStringLiteral("Ссылка")},
            {QStringLiteral("QAbstractFileIconProvider\nShortcut"), QStringLiteral("Ярлык")},
            {QStringLiteral("QAbstractFileIconProvider\nUnknown"), QStringLiteral("Неизвестно")},
        };
        return table;
    }
};

} // namespace

bool installRussianTranslations(QCoreApplication& application)
{
    auto* qt = new QTranslator(&application);
    const bool loaded = qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Installed last, so it is asked first; it answers only for its own texts.
    QCoreApplication::installTranslator(new ToolkitTexts(&application));
    return loaded;
}

} // namespace velentor::app
