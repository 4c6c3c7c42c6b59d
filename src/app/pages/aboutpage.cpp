/*
 * Fills the about page with a coloured strip, a fixed text and the path of the data folder. The
 * inherited constructor creates no controls, so the page stays empty until build runs. It is meant
 * to run once: a second call would create another strip and text and try to set a second layout,
 * which Qt does not accept.
 */
#include "aboutpage.h"

#include "pagekit.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velentor::app {

void AboutPage::build(const QString& dataFolder)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The label has no text and serves as a surface for the gradient, so its height has to be
    // fixed below.
    Image1 = makeLabel(QString(), this, QStringLiteral("Image1"));
    Image1->setFixedHeight(33);
    // y1 equals y2, so the colours run from left to right; the coordinates are fractions of the
    // label, and the middle colour stays at half its width when the window is resized.
    Image1->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #dc143c, "
                                         "stop:0.5 #f8f8ff, stop:1 #4682b4);"));
    layout->addWidget(Image1);
    MemoОприложении = new QPlainTextEdit(this);
    MemoОприложении->setObjectName(QStringLiteral("MemoОприложении"));
    MemoОприложении->setAccessibleName(QStringLiteral("О приложении"));
    MemoОприложении->setFont(sized(font(), 18));
    // The text ends with a line break; without it the folder added below would run on from the
    // last version.
    MemoОприложении->setPlainText(QStringLiteral(
        "Velentor — приложение для Linux (Qt 6), которое хранит показатели анализов БАК, ОАК и ОАМ всей семьи "
        "на протяжении всей жизни, показывает их графиками вместе с минимальными и максимальными допустимыми "
        "значениями, напоминает о том, что нужно сделать, сохраняет картинки графиков в файлы BMP и сохраняет копию "
        "файла базы данных.\n"
        "Распространяется бесплатно.\n"
        "\n"
        "Версии:\n"
        "1. Первая разработка.\n"
        "2. Очистка графиков после смены выбора в фильтре.\n"
        "3. Новая цветовая палитра.\n"
        "4. Таблицы и графики денситометрии.\n"
        "5. Сохранение отфильтрованных данных в электронную таблицу.\n"
        "6. Поиск названия анализа.\n"
        "7. Кнопки «Обновить» после замены анализа.\n"
        "8. Анализ Д-димер.\n"
        "9. Закладка истории приёма лекарств.\n"
        "10. Правильное отображение дат в ОАК и ОАМ.\n"
        "11. Таблица походов к врачам.\n"
        "12. Закладка новообразований или увеличений.\n"
        "13. Новые поля в анализах.\n"));
    // The folder the program works in, on a line of its own after the text.
    MemoОприложении->setPlainText(MemoОприложении->toPlainText() + QStringLiteral("Папка данных: ") +
                                  QDir::toNativeSeparators(dataFolder));
    // The stretch of 1 gives the text the height left over by the strip.
    layout->addWidget(MemoОприложении, 1);
}

} // namespace velentor::app
