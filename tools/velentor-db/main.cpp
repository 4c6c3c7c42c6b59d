// velentor-db: creates, fills with an example, checks and re-keys Velentor database files.

#include "commands.h"

#include <QCoreApplication>
#include <QStringList>

using namespace velentor::tools;

namespace {

QString helpText()
{
    return QStringLiteral(
        "Использование: velentor-db КОМАНДА ФАЙЛ\n"
        "\n"
        "Команды:\n"
        "  create ФАЙЛ   создать новую базу данных со стандартными таблицами и справочными значениями;\n"
        "                существующий файл не перезаписывается\n"
        "  demo ФАЙЛ     то же, плюс пример семьи: анализы за несколько лет, денситометрия,\n"
        "                напоминания, лекарства, походы к врачу, новообразования\n"
        "  check ФАЙЛ    проверить целостность файла и наличие всех таблиц с нужным числом колонок\n"
        "  passwd ФАЙЛ   сменить пароль (пустой новый пароль снимает шифрование)\n"
        "\n"
        "Пароль берётся из переменной окружения VELENTOR_DB_PASSWORD; если её нет, он\n"
        "запрашивается без отображения (или читается одной строкой со стандартного ввода).\n"
        "Новый пароль для passwd — из VELENTOR_DB_NEW_PASSWORD или запрашивается дважды.\n"
        "Пустой пароль означает обычный файл SQLite без шифрования.\n"
        "Новые файлы доступны только владельцу (права 0600).\n"
        "\n"
        "Код выхода: 0 — успешно, 1 — ошибка или найдена проблема, 2 — неверный вызов.");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velentor-db"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printOut(helpText());
        return kExitOk;
    }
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
