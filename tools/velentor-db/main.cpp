// velentor-db: creates, fills with an example, checks and re-keys Velentor database files; writes the report for the
// doctor and exports every table in open formats.

#include "commands.h"

#include "store/nocoredump.h"
#include "store/tempfile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace velentor::tools;

namespace {

// One text for both uses: printed as an answer to --help and as part of a usage error. Nothing
// ties it to the code, so a new command or option has to be added here by hand as well as to the
// dispatch in main() or to the command's own option list.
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
        "  passwd ФАЙЛ   сменить пароль; новый пароль не может быть пустым (база всегда зашифрована)\n"
        "  report ФАЙЛ --person ИМЯ [--from ДАТА] [--to ДАТА | --all] [--kinds СПИСОК] [--chart ПОКАЗАТЕЛЬ]...\n"
        "         -o ОТЧЁТ.pdf\n"
        "                отчёт для врача (PDF, A4) по одному человеку за период; имя сравнивается точно,\n"
        "                человек без записей в выбранных таблицах — ошибка.\n"
        "                ДАТА — дд.мм.гггг или гггг-мм-дд; по умолчанию последние два года по сегодня\n"
        "                (или два года до --to); --all — вся история, с самой ранней записи.\n"
        "                СПИСОК через запятую из: бак,оак,оам,ден,лек,врач,но,напом (по умолчанию все).\n"
        "                --chart добавляет график показателя, даже если он в норме (T-критерий денситометрии —\n"
        "                график его участка); показатель должен быть в выбранных таблицах анализов. Можно\n"
        "                указать несколько раз. График строится по 3 и более измерениям за период, не больше 12.\n"
        "  export ФАЙЛ ПАПКА [--replace]\n"
        "                записать каждую таблицу в ПАПКУ как CSV (UTF-8, строка заголовков, даты ISO 8601,\n"
        "                числа с точкой) и все таблицы в одну книгу Все_таблицы.xlsx (лист на таблицу);\n"
        "                если в папке уже есть файл с таким именем, ничего не записывается, пока не указан\n"
        "                --replace (тогда такие файлы заменяются и называются)\n"
        "  import [--progress] [--report-file ОТЧЁТ] [--replace] [--no-report-file] ФАЙЛ_ACCESS НОВЫЙ_ФАЙЛ\n"
        "                перенести базу данных Access (.mdb, .accdb) в новый файл: все таблицы и строки\n"
        "                с их ключами; недостающие таблицы программы создаются пустыми. Отчёт печатается\n"
        "                и записывается рядом: НОВЫЙ_ФАЙЛ без расширения + «-импорт.txt» (если такой файл\n"
        "                уже есть — под следующим свободным именем «… (2).txt»), или в ОТЧЁТ, который\n"
        "                не заменяется, пока не указан --replace; --no-report-file — только напечатать.\n"
        "                Ни файл Access, ни существующий НОВЫЙ_ФАЙЛ никогда не заменяются.\n"
        "                Пароль файла Access — из VELENTOR_ACCESS_PASSWORD или запрашивается; пароль\n"
        "                нового файла — из VELENTOR_DB_PASSWORD или запрашивается (пусто — тот же).\n"
        "                --progress печатает строки «PROGRESS сделано всего».\n"
        "  import --check ФАЙЛ_ACCESS\n"
        "                проверить, что файл читается, и напечатать его таблицы (строки «TABLE имя»),\n"
        "                затем «PASSWORD yes» или «PASSWORD no»\n"
        "  import-results ФАЙЛ --person ИМЯ --kind БАК|ОАК|ОАМ [--date ДД.ММ.ГГГГ] [--sex м|ж] [--write] БЛАНК\n"
        "                распознать бланк лаборатории (текст, CSV «показатель;значение[;единица]» или PDF)\n"
        "                и напечатать каждое распознанное значение и каждую оставшуюся строку; с --write\n"
        "                записать одно обследование (пол — по последнему обследованию человека или --sex;\n"
        "                дата — --date или с бланка). Бланк другого вида анализа — ошибка (код 1);\n"
        "                обследование за ту же дату уже есть — ничего не записывается (код 1)\n"
        "\n"
        "Параметр со значением пишется как --параметр ЗНАЧЕНИЕ или --параметр=ЗНАЧЕНИЕ; каждый,\n"
        "кроме --chart, — не больше одного раза.\n"
        "\n"
        "Пароль берётся из переменной окружения VELENTOR_DB_PASSWORD; если её нет, он\n"
        "запрашивается без отображения (или читается одной строкой со стандартного ввода).\n"
        "Новый пароль для passwd — из VELENTOR_DB_NEW_PASSWORD или запрашивается дважды.\n"
        "Пустой пароль create и import означает обычный файл SQLite без шифрования.\n"
        "Новые файлы доступны только владельцу (права 0600).\n"
        "\n"
        "Код выхода: 0 — успешно, 1 — ошибка или найдена проблема, 2 — неверный вызов,\n"
        "3 — пароль файла Access не указан или неверен (import).");
}

// Qt's own diagnostics (such as QStandardPaths' note on XDG_RUNTIME_DIR outside a desktop session) are not this
// program's messages: a command says what happened itself. Only a fatal one is shown, before the abort.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Everything below fatal is dropped. The converted bytes are a temporary that lives until the
    // end of the whole statement, so the pointer given to fputs stays valid during the call.
    if (type == QtFatalMsg)
        std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

} // namespace

// Sets up the process, creates the application object, then hands the remaining arguments to one
// command, whose result becomes the exit code. The order of the setup matters: core dumps are
// forbidden before any command can read a password, and the signal handling is in place before any
// command can create a temporary file.
int main(int argc, char* argv[])
{
    // Passwords come through the environment and prompts: no crash of this process may leave them in a core file.
    velentor::store::forbidCoreDumps();
    // Installed before the application object exists, because constructing that object can already
    // produce messages.
    qInstallMessageHandler(quietQtMessages);
    // Ctrl-C (or a terminal closed) during a command removes its temporary files.
    velentor::store::tempfile::removeOnSignals();
    // The report draws text and charts, which needs the GUI module's fonts; no window is ever shown, so it runs
    // offscreen unless the caller chose a platform.
    const bool drawing = argc > 1 && std::strcmp(argv[1], "report") == 0;
    // Has to happen before QGuiApplication is constructed, as that is when the platform is chosen.
    // This is also why the command was looked up in argv: QCoreApplication::arguments() needs the
    // object first. A platform set by the caller is kept.
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only report pays for the GUI module; the other commands run on the plain core object. Both
    // are held through the base class, whose destructor is virtual. The object must live until
    // main() returns, since the commands work under it.
    std::unique_ptr<QCoreApplication> app =
        drawing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velentor-db"));
    // Taken from Qt and not from argv, so the words arrive already decoded as QString, Cyrillic
    // names included. mid(1) drops the program's name: "velentor-db check a.db" leaves "check" and
    // "a.db".
    const QStringList args = QCoreApplication::arguments().mid(1);
    // A call without a command is a mistake, so the help goes to the error output with the usage
    // code. Help that was asked for goes to the normal output and counts as success. The check
    // also protects the at(0) below.
    if (args.isEmpty()) {
        printErr(helpText());
        return kExitUsage;
    }
    // --help counts anywhere on the line, so "report a.db --help" prints the help and starts no
    // report. -h counts only as the first word; later on it is left to the command's own parser.
    if (args.at(0) == QLatin1String("--help") || args.at(0) == QLatin1String("-h") ||
        args.contains(QStringLiteral("--help"))) {
        printOut(helpText());
        return kExitOk;
    }
    const QString& command = args.at(0);
    // A command never sees its own name, so the first word it gets is already its first argument
    // or option.
    const QStringList rest = args.mid(1);
    // create and demo are one function; the flag tells it whether the example data is wanted.
    if (command == QLatin1String("create"))
        return commandCreate(rest, false);
    if (command == QLatin1String("demo"))
        return commandCreate(rest, true);
    if (command == QLatin1String("check"))
        return commandCheck(rest);
    if (command == QLatin1String("passwd"))
        return commandPasswd(rest);
    // The same word is compared with argv[1] near the top of main() to choose the GUI application.
    // If the command is renamed, both places must change, or the report would run without the
    // fonts it draws with.
    if (command == QLatin1String("report"))
        return commandReport(rest);
    if (command == QLatin1String("export"))
        return commandExport(rest);
    // Whole words are compared, so "import" does not catch "import-results" and the order of these
    // tests does not matter. Case counts too: "Import" is unknown.
    if (command == QLatin1String("import"))
        return commandImport(rest);
    if (command == QLatin1String("import-results"))
        return commandImportResults(rest);
    // The name is filled in before the help is appended, so arg() works on the short message
    // alone. Nothing has been opened or changed at this point.
    printErr(QStringLiteral("Неизвестная команда «%1».\n\n").arg(command) + helpText());
    return kExitUsage;
}
