/*
 * Keeps one SQLite or SQLCipher file open, runs SQL on it and turns engine failures into
 * StoreError with a cause and a Russian explanation. open() ends with either a keyed and probed
 * handle or a closed object, so no half-open state remains. Engine failures meet in
 * throwEngineError(), which weighs the engine's code against the file's present access rights. The
 * handle, password and column cache last until close(), while the path and the busy timeout
 * outlive it.
 */
#include "connection.h"

#include "errorreason.h"
#include "sqlite.h"
#include "statement.h"
#include "storeerror.h"
#include "unicodelike.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace velentor::store {

namespace {

// The moved-file code is compared in full because the low byte holds only the primary code:
// SQLITE_READONLY_DBMOVED is 1032, and 1032 & 0xff gives 8, plain SQLITE_READONLY, which falls
// through to the engine's own text.
QString readableEngineMessage(int extendedCode, const QString& engineMessage)
{
    const int code = extendedCode & 0xff;
    if (extendedCode == SQLITE_READONLY_DBMOVED)
        return QStringLiteral("Запись не сохранена: файл базы данных удалён или заменён другой программой.");
    if (code == SQLITE_NOTADB)
        return QStringLiteral("Неверный пароль базы данных, или файл не является базой данных (%1).")
            .arg(engineMessage);
    if (code == SQLITE_CANTOPEN)
        return QStringLiteral("Не удалось открыть файл базы данных (%1).").arg(engineMessage);
    return engineMessage;
}

} // namespace

// The first match wins, so the order decides for names that contain several keys. FLOATING POINT
// contains INT and becomes Integer before FLOA is looked at, as in SQLite's own affinity rules.
// DATETIME stops at Date, NUMERIC(10,2) reaches Float, and BLOB ends as Other.
FieldType fieldTypeOf(const QString& declaredType)
{
    const QString t = declaredType.toUpper();
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return FieldType::Date;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return FieldType::Text;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")) ||
        t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC")))
        return FieldType::Float;
    return FieldType::Other;
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b" and cannot end
    // the identifier early.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

sqlite3* Connection::handle() const
{
    if (!m_db)
        throw StoreError(QStringLiteral("Нет соединения с базой данных."));
    return m_db;
}

// Call it straight after the failing engine call: code and text are read from the handle, and the
// next call on it may overwrite them. Without a handle it still throws, with SQLITE_ERROR as the
// code.
void Connection::throwError(const QString& context) const
{
    const int code = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_ERROR;
    throwEngineError(context, code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no connection"));
}

void Connection::throwEngineError(const QString& context, int extendedCode, const QString& engineText) const
{
    const QString message = readableEngineMessage(extendedCode, engineText);
    // The file system is looked at now: the engine's own code alone points the wrong way for a deleted file or a
    // folder closed for writing.
    const errorreason::Classified c =
        errorreason::classify(extendedCode, engineText, errorreason::fileAccessOf(m_path));
    throw StoreError(context.isEmpty() ? message : context + QStringLiteral(": ") + message, c.cause,
                     errorreason::reasonText(c.cause, m_path, c.subject), engineText);
}

bool Connection::isReadOnly() const
{
    return readOnlyCause() != ErrorCause::Other;
}

ErrorCause Connection::readOnlyCause() const
{
    const bool byEngine = sqlite3_db_readonly(handle(), "main") == 1;
    return errorreason::readOnlyCause(errorreason::fileAccessOf(m_path), byEngine);
}

QString Connection::readOnlyReason() const
{
    return errorreason::reasonText(readOnlyCause(), m_path);
}

void Connection::setBusyTimeout(int milliseconds)
{
    m_busyTimeout = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, m_busyTimeout);
}

void Connection::open(const QString& path, const QString& password, OpenMode mode)
{
    close();
    const QFileInfo info(path);
    if (info.isDir())
        throw StoreError(QStringLiteral("«%1» — это папка, а не файл базы данных.").arg(path));
    if (!info.exists()) {
        if (mode == OpenMode::ExistingOnly)
            throw StoreError(QStringLiteral("Файл базы данных «%1» не найден.").arg(path));
        // New database files are private to their owner from their first byte.
        const QByteArray native = QFile::encodeName(path);
        // O_EXCL makes this fail if the file has appeared since the exists() check, so a file made
        // by someone else is not taken for the new one. The engine accepts an empty file as a new
        // database.
        const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            throw StoreError(QStringLiteral("Не удалось создать файл «%1».").arg(path));
        ::close(fd);
    }
    const QByteArray utf8Path = path.toUtf8();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a file that vanishes before this call gives an error, not a new
    // file with default rights.
    const int rc = sqlite3_open_v2(utf8Path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // The engine can hand out a handle even when opening fails. It is kept so that throwError()
    // can read its message and close() can release it; the path is set as well because the cause
    // depends on the file's rights.
    m_db = db;
    m_path = path;
    if (rc != SQLITE_OK) {
        try {
            throwError(QString());
        } catch (...) {
            close();
            throw;
        }
    }
    try {
        sqlite3_busy_timeout(m_db, m_busyTimeout);
        if (!password.isEmpty()) {
            const QByteArray key = password.toUtf8();
            if (sqlite3_key(m_db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
                throwError(QString());
        }
        {
            // The engine must be SQLCipher: a plain SQLite library would silently ignore the key.
            Statement version(*this, QStringLiteral("PRAGMA cipher_version"));
            if (!version.step() || version.columnText(0).isEmpty())
                throw StoreError(QStringLiteral("Библиотека базы данных не поддерживает шифрование (нет SQLCipher)."));
        }
        {
            // A wrong key shows only at the first read.
            Statement probe(*this, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            probe.step();
        }
        // With a rollback journal the whole database sits in one file between transactions, so
        // changePassword() can swap it by a single rename.
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        if (registerUnicodeLike(m_db) != SQLITE_OK)
            throwError(QString());
        // Stored only after the probe has passed, because changePassword() tells an encrypted file
        // from a plain one by this field.
        m_password = password;
    } catch (...) {
        close();
        throw;
    }
}

void Connection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_columnCache.clear();
    m_password.clear();
}

void Connection::exec(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    char* error = nullptr;
    if (sqlite3_exec(handle(), utf8.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString engineText = error ? QString::fromUtf8(error) : QStringLiteral("unknown error");
        sqlite3_free(error);
        throwEngineError(QString(), sqlite3_extended_errcode(m_db), engineText);
    }
    // A plain substring test: a word such as DROP inside a text value also empties the cache,
    // which costs only a fresh read of the columns.
    if (sql.contains(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
        sql.contains(QLatin1String("ALTER"), Qt::CaseInsensitive) ||
        sql.contains(QLatin1String("DROP"), Qt::CaseInsensitive))
        m_columnCache.clear();
}

QStringList Connection::tableNames() const
{
    Statement st(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                                       "ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.columnText(0);
    return names;
}

bool Connection::hasTable(const QString& table) const
{
    Statement st(*this, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"));
    st.bind(1, table);
    st.step();
    return st.columnInt(0) > 0;
}

QList<ColumnInfo> Connection::columns(const QString& table) const
{
    const auto cached = m_columnCache.constFind(table);
    if (cached != m_columnCache.constEnd())
        return cached.value();
    Statement st(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    QList<ColumnInfo> result;
    while (st.step()) {
        ColumnInfo c;
        c.name = st.columnText(1);
        c.declaredType = st.columnText(2);
        c.type = fieldTypeOf(c.declaredType);
        result << c;
    }
    if (result.isEmpty())
        throw StoreError(QStringLiteral("Таблица «%1» не найдена в базе данных.").arg(table), ErrorCause::MissingTable,
                         errorreason::reasonText(ErrorCause::MissingTable, m_path, table));
    m_columnCache.insert(table, result);
    return result;
}

// IMMEDIATE takes the write lock here, so waiting for another writer happens before the work
// starts and not at its first write.
void Connection::beginTransaction()
{
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    // After errors such as a full disk the engine may have rolled back by itself, and a second
    // ROLLBACK would then fail.
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

// The path taken depends on which passwords are empty. Both set: the open file is rekeyed in
// place. Both empty: nothing happens. Only one set: the content is rebuilt in a second file, and
// the original is only read until the rename.
void Connection::changePassword(const QString& newPassword)
{
    const QString path = m_path;
    if (!m_password.isEmpty() && !newPassword.isEmpty()) {
        const QByteArray key = newPassword.toUtf8();
        if (sqlite3_rekey(handle(), key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
            throwError(QStringLiteral("Смена пароля"));
        m_password = newPassword;
        return;
    }
    if (m_password.isEmpty() && newPassword.isEmpty())
        return;
    // Between a plain and an encrypted file the content is exported into a new file, which then replaces the old.
    const QString temp = path + QStringLiteral(".rekey-tmp");
    QFile::remove(temp);
    {
        const QByteArray native = QFile::encodeName(temp);
        const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            throw StoreError(QStringLiteral("Не удалось создать файл «%1».").arg(temp));
        ::close(fd);
    }
    try {
        {
            Statement attach(*this, QStringLiteral("ATTACH DATABASE ? AS rekeyed KEY ?"));
            attach.bind(1, temp);
            attach.bind(2, newPassword.isEmpty() ? QString(QLatin1String("")) : newPassword);
            attach.step();
        }
        {
            Statement exportAll(*this, QStringLiteral("SELECT sqlcipher_export('rekeyed')"));
            exportAll.step();
        }
        qint64 userVersion = 0;
        {
            // The export leaves the user version behind.
            Statement version(*this, QStringLiteral("PRAGMA user_version"));
            version.step();
            userVersion = version.columnInt(0);
        }
        exec(QStringLiteral("PRAGMA rekeyed.user_version=%1").arg(userVersion));
        exec(QStringLiteral("DETACH DATABASE rekeyed"));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // An open handle would go on using the old file after the rename, so it is closed first;
    // open() then probes the new file with the new password.
    close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        throw StoreError(QStringLiteral("Не удалось заменить файл «%1».").arg(path));
    }
    open(path, newPassword);
}

} // namespace velentor::store
