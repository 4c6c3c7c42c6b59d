// velentor-db: creates, fills with an example, checks and re-keys Velentor database files; writes the report for the
// doctor and exports every table in open formats.

#include "commands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstring>
#include <memory>

using namespace velentor::tools;

namespace {

QString helpText()
{
    return QStringLiteral(
        "Использование: velentor-db КОМАНДА ФАЙЛ [ПАРАМЕТРЫ]\n"
        "\n"
        "Команды:\n"
        "  create ФАЙЛ   создать новую базу данных со стандартными таблицами и справочными значениями;\n"
        "                существующий файл не перезаписывается\n"
        "  demo ФАЙЛ     то же, плюс пример семьи: анализы за несколько лет, денситометрия,\n"
        "                напоминания, лекарства, походы к врачу, новообразования\n"
        "  check ФАЙЛ    проверить целостность файла и наличие всех таблиц с нужным числом колонок\n"
        "  passwd ФАЙЛ   сменить пароль (пустой новый пароль снимает шифрование)\n"
        "  report ФАЙЛ --person ИМЯ [--from ДАТА] [--to ДАТА] [--kinds СПИСОК] [--chart ПОКАЗАТЕЛЬ]... -o ОТЧЁТ.pdf\n"
        "                отчёт для врача (PDF, A4) по одному человеку за период; имя сравнивается точно.\n"
        "                ДАТА — дд.мм.гггг или гггг-мм-дд; по умолчанию с самой ранней записи по сегодня.\n"
        "                СПИСОК через запятую из: бак,оак,оам,ден,лек,врач,но,напом (по умолчанию все).\n"
        "                --chart добавляет график показателя, даже если он всегда в норме.\n"
        "  export ФАЙЛ ПАПКА\n"
        "                записать каждую таблицу в ПАПКУ как CSV (UTF-8, строка заголовков, даты ISO 8601,\n"
        "                числа с точкой) и все таблицы в одну книгу Все_таблицы.xlsx (лист на таблицу)\n"
        "  import [--progress] [--report-file ОТЧЁТ] ФАЙЛ_ACCESS НОВЫЙ_ФАЙЛ\n"
        "                перенести базу данных Access (.mdb, .accdb) в новый файл: все таблицы и строки\n"
        "                с их ключами; недостающие таблицы программы создаются пустыми. Отчёт печатается\n"
        "                и записывается рядом: НОВЫЙ_ФАЙЛ без расширения + «-импорт.txt» (или в ОТЧЁТ).\n"
        "                Пароль файла Access — из VELENTOR_ACCESS_PASSWORD или запрашивается; пароль\n"
        "                нового файла — из VELENTOR_DB_PASSWORD или запрашивается (пусто — тот же).\n"
        "                --progress печатает строки «PROGRESS сделано всего».\n"
        "  import --check ФАЙЛ_ACCESS\n"
        "                проверить, что файл читается, и напечатать «PASSWORD yes» или «PASSWORD no»\n"
        "\n"
        "Пароль берётся из переменной окружения VELENTOR_DB_PASSWORD; если её нет, он\n"
        "запрашивается без отображения (или читается одной строкой со стандартного ввода).\n"
        "Новый пароль для passwd — из VELENTOR_DB_NEW_PASSWORD или запрашивается дважды.\n"
        "Пустой пароль означает обычный файл SQLite без шифрования.\n"
        "Новые файлы доступны только владельцу (права 0600).\n"
        "\n"
        "Код выхода: 0 — успешно, 1 — ошибка или найдена проблема, 2 — неверный вызов,\n"
        "3 — пароль файла Access не указан или неверен (import).");
}

} // namespace

int main(int argc, char* argv[])
{
    // The report draws text and charts, which needs the GUI module's fonts; no window is ever shown, so it runs
    // offscreen unless the caller chose a platform.
    const bool drawing = argc > 1 && std::strcmp(argv[1], "report") == 0;
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        drawing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velentor-db"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printOut(helpText());
        return kExitOk;
    }
    if (!args.isEmpty() && args.at(0) == QLatin1String("report"))
        return commandReport(args.mid(1), helpText());
    if (!args.isEmpty() && args.at(0) == QLatin1String("import"))
        return commandImport(args.mid(1));
    if (args.size() == 3 && args.at(0) == QLatin1String("export"))
        return commandExport(args.at(1), args.at(2));
    if (args.size() != 2) {
        printErr(helpText());
        return kExitUsage;
    }
    const QString& command = args.at(0);
    const QString& file = args.at(1);
    if (command == QLatin1String("create"))
        return commandCreate(file, false);
    if (command == QLatin1String("demo"))
        return commandCreate(file, true);
    if (command == QLatin1String("check"))
        return commandCheck(file);
    if (command == QLatin1String("passwd"))
        return commandPasswd(file);
    printErr(QStringLiteral("Неизвестная команда «%1».\n\n").arg(command) + helpText());
    return kExitUsage;
}
