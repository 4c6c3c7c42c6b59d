/*
 * Turns an engine error code, the engine's text and the file's present access rights into one
 * ErrorCause, and that cause into a Russian sentence for the user. fileAccessOf() takes a snapshot
 * of the rights on disk; classify() and readOnlyCause() judge the snapshot they are given and
 * share one order of checks in writeRefusal(). classify() also picks the missing table or column
 * out of the engine's text, and reasonText() puts that name into its sentence. systemErrorText()
 * stands apart and words errno values.
 */
#include "errorreason.h"

#include "sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

namespace velentor::store::errorreason {

// The answer holds for this moment only, as rights can change right after. absolutePath() resolves
// a bare name such as data.db against the current directory, so relative paths get a folder too.
FileAccess fileAccessOf(const QString& path)
{
    FileAccess a;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    a.exists = ::access(file.constData(), F_OK) == 0;
    a.fileReadable = a.exists && ::access(file.constData(), R_OK) == 0;
    a.fileWritable = a.exists && ::access(file.constData(), W_OK) == 0;
    // A journal is created, written and removed beside the file: the folder needs write and search rights.
    a.folderWritable = ::access(folder.constData(), W_OK | X_OK) == 0;
    return a;
}

namespace {

// The name after the engine's "no such table: " and the like, without a schema prefix.
QString namedIn(const QString& engineText, const QRegularExpression& re)
{
    const auto m = re.match(engineText);
    if (!m.hasMatch())
        return {};
    QString name = m.captured(1).trimmed();
    // The engine may name the schema as well: no such table: main.orders gives orders. An empty
    // result tells classify() to try its next pattern.
    if (name.startsWith(QLatin1String("main.")))
        name = name.mid(5);
    return name;
}

// Existence is tested first because a missing file also has fileWritable false and would otherwise
// be called read-only. A writable file in a folder closed for writing gives ReadOnlyFolder. Other
// means the rights explain no refusal, and the callers fall back on what the engine said.
ErrorCause writeRefusal(const FileAccess& access)
{
    if (!access.exists)
        return ErrorCause::FileGone;
    if (!access.fileWritable)
        return ErrorCause::ReadOnlyFile;
    if (!access.folderWritable)
        return ErrorCause::ReadOnlyFolder;
    return ErrorCause::Other;
}

} // namespace

// Chooses by the primary code in the low byte and compares the full code only where a variant has
// its own meaning. SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff gives 5, SQLITE_BUSY, hence Locked.
// A code with no case leaves the result at its starting values.
Classified classify(int extendedCode, const QString& engineText, const FileAccess& access)
{
    Classified c;
    switch (extendedCode & 0xff) {
    case SQLITE_NOTADB:
        c.cause = ErrorCause::WrongPasswordOrNotADatabase;
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        c.cause = ErrorCause::Locked;
        break;
    case SQLITE_FULL:
        c.cause = ErrorCause::DiskFull;
        break;
    case SQLITE_CORRUPT:
        c.cause = ErrorCause::Damaged;
        break;
    case SQLITE_READONLY: {
        // A file deleted or replaced under an open connection is reported as read-only (SQLITE_READONLY_DBMOVED);
        // a file by that name now is another file.
        const ErrorCause found = writeRefusal(access);
        // A moved file is FileReplaced only if something lies at its path now; with nothing there,
        // writeRefusal() has already said FileGone. If the rights look fine the engine's refusal
        // still stands, so the cause is ReadOnlyFile.
        c.cause = extendedCode == SQLITE_READONLY_DBMOVED && access.exists ? ErrorCause::FileReplaced
                  : found == ErrorCause::Other                             ? ErrorCause::ReadOnlyFile
                                                                           : found;
        break;
    }
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: {
        // The engine cannot make its journal in a folder closed for writing, and says it cannot open the file.
        const ErrorCause found = writeRefusal(access);
        // An existing file that cannot be read is CannotOpen even when it is write-protected too:
        // for an ordinary user mode 000 makes writeRefusal() say ReadOnlyFile, but advice about
        // writing alone would not help. Mode 444 stays ReadOnlyFile.
        c.cause =
            found == ErrorCause::Other || (access.exists && !access.fileReadable) ? ErrorCause::CannotOpen : found;
        break;
    }
    case SQLITE_IOERR: {
        if (extendedCode == SQLITE_IOERR_SHORT_READ) {
            c.cause = ErrorCause::Damaged; // the file ends before its pages do: cut short
            break;
        }
        // A vanished file or lost rights explain the failure more exactly than a faulty disk, so
        // InputOutput is left for when the rights show nothing.
        const ErrorCause found = writeRefusal(access);
        c.cause = found == ErrorCause::Other ? ErrorCause::InputOutput : found;
        break;
    }
    case SQLITE_ERROR: {
        // SQLITE_ERROR has no detail in its code, so the engine's English wording is matched
        // instead: table orders has no column named qty gives the subject qty. Text that fits no
        // branch leaves the cause at its starting value.
        static const QRegularExpression table(QStringLiteral("^no such table: (.+)$"));
        static const QRegularExpression column(QStringLiteral("^no such column: (.+)$"));
        static const QRegularExpression named(QStringLiteral("^table \\S+ has no column named (.+)$"));
        // A failure inside an SQL function (sqlcipher_export) comes back as a plain error with the engine's words.
        if (engineText == QLatin1String(sqlite3_errstr(SQLITE_FULL))) {
            c.cause = ErrorCause::DiskFull;
        } else if (engineText == QLatin1String(sqlite3_errstr(SQLITE_IOERR))) {
            const ErrorCause found = writeRefusal(access);
            c.cause = found == ErrorCause::Other ? ErrorCause::InputOutput : found;
        } else if (QString name = namedIn(engineText, table); !name.isEmpty()) {
            c.cause = ErrorCause::MissingTable;
            c.subject = name;
        } else if (name = namedIn(engineText, column); !name.isEmpty()) {
            c.cause = ErrorCause::MissingColumn;
            c.subject = name;
        } else if (name = namedIn(engineText, named); !name.isEmpty()) {
            c.cause = ErrorCause::MissingColumn;
            c.subject = name;
        }
        break;
    }
    default:
        break;
    }
    return c;
}

// The subject is used only for MissingTable and MissingColumn. The switch has no default, so a
// compiler that checks enums can point out a cause added without a sentence.
QString reasonText(ErrorCause cause, const QString& path, const QString& subject)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    switch (cause) {
    case ErrorCause::Other:
        return {};
    case ErrorCause::WrongPasswordOrNotADatabase:
        return QStringLiteral("Файл «%1» не открывается этим паролем: пароль неверен, или это не файл базы данных, "
                              "или начало файла повреждено. Проверьте пароль (переменная VELENTOR_DB_PASSWORD или "
                              "сохранённый пароль); если пароль верен, возьмите копию базы из папки «Копия файла БД».")
            .arg(file);
    case ErrorCause::Locked:
        return QStringLiteral("Файл «%1» занят другой программой (например, второй копией программы или "
                              "velentor-db). Закройте её и повторите.")
            .arg(file);
    case ErrorCause::ReadOnlyFile:
        // It asks to connect again because a handle the engine opened read-only stays read-only
        // after the rights are changed.
        return QStringLiteral("Файл «%1» открыт только для чтения: изменения в него не записать. Разрешите запись в "
                              "файл (права доступа к файлу, диск не защищён от записи) и подключитесь снова.")
            .arg(file);
    case ErrorCause::ReadOnlyFolder:
        // Both names go into one arg() call: with chained calls, a %2 inside the folder name would
        // itself be filled in.
        return QStringLiteral("В папку «%1» запись запрещена, а при каждом изменении базы рядом с файлом «%2» "
                              "создаётся временный журнал. Разрешите запись в эту папку или перенесите файл базы "
                              "в папку, где запись разрешена.")
            .arg(folder, QFileInfo(path).fileName());
    case ErrorCause::FileGone:
        return QStringLiteral("Файла «%1» больше нет на месте: его удалили или переместили, пока программа работала. "
                              "Верните файл на место (копия есть в папке «Копия файла БД») и перезапустите программу.")
            .arg(file);
    case ErrorCause::FileReplaced:
        // A connection to the old file does not move over to the new one, so repeating the write
        // would not help. Connection::changePassword() makes such a swap when it goes between
        // plain and encrypted.
        return QStringLiteral("Файл «%1» изменён или заменён другой программой (например, velentor-db passwd), пока "
                              "программа работала: запись не сохранена. Перезапустите программу, чтобы открыть файл "
                              "заново, и введите запись ещё раз.")
            .arg(file);
    case ErrorCause::DiskFull:
        return QStringLiteral("На диске, где лежит файл «%1», не осталось места. Освободите место на диске и "
                              "повторите.")
            .arg(file);
    case ErrorCause::Damaged:
        return QStringLiteral("Файл «%1» повреждён. Проверьте его командой velentor-db check; если повреждение "
                              "подтвердится, возьмите копию базы из папки «Копия файла БД».")
            .arg(file);
    case ErrorCause::MissingTable:
        return QStringLiteral("В файле «%1» нет таблицы «%2»: файл создан не этой программой или повреждён. "
                              "Проверьте его командой velentor-db check.")
            .arg(file, subject);
    case ErrorCause::MissingColumn:
        return QStringLiteral("В файле «%1» нет столбца «%2»: файл создан не этой программой или повреждён. "
                              "Проверьте его командой velentor-db check.")
            .arg(file, subject);
    case ErrorCause::CannotOpen:
        return QStringLiteral("Не удалось открыть файл «%1». Проверьте, что файл на месте и что у вас есть право его "
                              "читать и изменять.")
            .arg(file);
    case ErrorCause::InputOutput:
        return QStringLiteral("Ошибка чтения или записи файла «%1». Проверьте диск (он мог быть отключён или "
                              "неисправен) и повторите.")
            .arg(file);
    // classify() does not return this cause or the next one; whoever finds the row gone or changed
    // has to choose them.
    case ErrorCause::RowDeleted:
        return QStringLiteral("Этой записи больше нет в файле «%1»: её удалили в другом окне или другой программой, "
                              "пока она была на экране.")
            .arg(file);
    case ErrorCause::RowChanged:
        return QStringLiteral("Эту запись в файле «%1» изменили в другом окне или другой программой, пока она была "
                              "на экране.")
            .arg(file);
    }
    return {};
}

// Gives a lower-case fragment without a file name or full stop, which can end a longer message.
// Pass errno as saved right after the failed call, since later calls can change it. A value
// without a case keeps its number: 32 gives системная ошибка 32.
QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске не осталось места; освободите место и повторите");
    case EFBIG:
        return QStringLiteral("файл стал больше, чем разрешено в системе");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет права доступа (проверьте права на файл и папку)");
    case ENOENT:
        return QStringLiteral("файла или папки нет");
    case ENOTDIR:
        return QStringLiteral("часть пути — не папка");
    case EISDIR:
        return QStringLiteral("это папка, а не файл");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят другой программой");
    case EEXIST:
        return QStringLiteral("файл с таким именем уже есть");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("не хватает памяти");
    case EXDEV:
        return QStringLiteral("файл и папка на разных дисках");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок в пути");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода: диск мог быть отключён или неисправен");
    default:
        return QStringLiteral("системная ошибка %1").arg(error);
    }
}

ErrorCause readOnlyCause(const FileAccess& access, bool readOnlyByEngine)
{
    const ErrorCause found = writeRefusal(access);
    // The rights can look fine now although the engine opened the file read-only, for instance
    // when they were restored after open(); the engine's view then decides. A refusal found in the
    // rights goes first, as it tells file, folder and missing file apart.
    if (found == ErrorCause::Other && readOnlyByEngine)
        return ErrorCause::ReadOnlyFile;
    return found;
}

} // namespace velentor::store::errorreason
