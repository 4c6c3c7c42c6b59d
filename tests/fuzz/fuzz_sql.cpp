// SQL text with named parameters through the record store's query, on a temporary database whose every change is
// rolled back. Input: SQL NUL value-of-:p0 NUL value-of-:p1 ...; a value's first byte gives its type (i integer,
// f number text, d date text, n NULL, t text; anything else: the whole value as text).

#include "fuzzsupport.h"
#include "store/connection.h"
#include "store/query.h"
#include "store/sqlite.h"
#include "store/standardschema.h"
#include "store/storeerror.h"

#include <QTemporaryDir>

using namespace velentor;
using namespace velentor::store;

namespace {

bool g_harness = false; // the harness's own statements pass the authorizer
int g_steps = 0;

// The fuzzed SQL may read and change the tables, but not end the harness's transaction, reach other files or
// change the connection's settings.
int authorize(void*, int action, const char*, const char*, const char*, const char*)
{
    if (g_harness)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// A statement that runs on and on (a recursive CTE) is stopped, as a user's would be by a time-out.
int progress(void*)
{
    return ++g_steps > 2000 ? 1 : 0;
}

struct Db
{
    QTemporaryDir dir;
    Connection c;
    Db()
    {
        c.open(dir.filePath(QStringLiteral("fuzz.db")), QString(), Connection::OpenMode::CreateIfMissing);
        standardschema::createAll(c);
        c.exec(QStringLiteral("CREATE TABLE t (Код INTEGER PRIMARY KEY AUTOINCREMENT, Имя TEXT, Дата DATETIME, "
                              "Пол TEXT, Глюкоза REAL, Число INTEGER)"));
        // Values a foreign file may hold: dates outside the calendar, extremes, text where numbers belong.
        c.exec(
            QStringLiteral("INSERT INTO t (Имя, Дата, Пол, Глюкоза, Число) VALUES "
                           "('Анна', 45296, 'ж', 5.5, 1), ('a😀b', 1e20, 'м', 1.7976931348623157e308, -1), "
                           "('Пётр', -1e20, NULL, 1e999, 9223372036854775807), ('x', 44197.000004, '', '12,5', 'x'), "
                           "('y', '06.01.2024', 'м', -0.0, 2.5), (NULL, NULL, NULL, NULL, NULL)"));
        c.exec(QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать) VALUES (1e20, 'Анна', 'УЗИ'), "
                              "(45296.5, 'Иван', 'Анализ')"));
        sqlite3_limit(c.handle(), SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_set_authorizer(c.handle(), &authorize, nullptr);
        sqlite3_progress_handler(c.handle(), 1000, &progress, nullptr);
    }
};

Db& db()
{
    static Db d;
    return d;
}

QVariant valueOf(const QByteArray& raw)
{
    const QString rest = QString::fromUtf8(raw.mid(1));
    switch (raw.isEmpty() ? 't' : raw.at(0)) {
    case 'i':
        return rest.toLongLong();
    case 'f':
        return rest.toDouble();
    case 'd':
        return QVariant(QDate::fromString(rest, QStringLiteral("dd.MM.yyyy")));
    case 'n':
        return QVariant();
    case 't':
        return rest;
    default:
        return QString::fromUtf8(raw);
    }
}

// Every way the program reads a row, then writing each field's own text back into it.
void exercise(Query& q)
{
    const int rows = std::min(q.recordCount(), 50);
    for (int r = 1; r <= rows; ++r) {
        q.setRecNo(r);
        for (int i = 0; i < q.fieldCount(); ++i) {
            Field f = q.field(i);
            (void)q.cellText(r - 1, i);
            (void)f.asString();
            try {
                (void)f.asFloat();
                (void)f.asDateTime();
            } catch (const StoreError&) {
            }
        }
    }
    if (rows > 0 && q.isUpdatable()) {
        q.setRecNo(1);
        for (int i = 0; i < q.fieldCount(); ++i) {
            if (q.isReadOnlyField(i))
                continue;
            Field f = q.field(i);
            const QString shown = f.asString();
            const int stored = q.cellValue(0, i).typeId();
            const bool number =
                stored == QMetaType::Double || stored == QMetaType::LongLong || stored == QMetaType::Int;
            try {
                f.setAsString(shown);
            } catch (const StoreError& e) {
                // A number or date the store shows it must take back; text, blobs and values no calendar or
                // number line holds may be refused.
                if (number && shown != QStringLiteral("неверная дата") && shown != QStringLiteral("неверное число"))
                    fuzz::fail(QStringLiteral("shown «%1» in %2 refused: %3").arg(shown, q.fieldName(i), e.message()));
            }
        }
        q.post();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initQt(argc, argv);
    db();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QList<QByteArray> fields = fuzz::parts(data, size);
    Connection& c = db().c;
    g_harness = true;
    c.beginTransaction();
    g_harness = false;
    g_steps = 0;
    {
        Query q(c, QStringLiteral("Fuzz"));
        q.addSql(QString::fromUtf8(fields.value(0)));
        for (qsizetype i = 1; i < fields.size(); ++i)
            q.bindValue(QStringLiteral("p%1").arg(i - 1), valueOf(fields[i]));
        try {
            q.open();
            exercise(q);
        } catch (const StoreError&) {
        }
    }
    g_harness = true;
    fuzz::check(c.inTransaction(), QStringLiteral("the fuzzed SQL ended the transaction"));
    c.rollback();
    g_harness = false;
    return 0;
}
