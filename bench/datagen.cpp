/*
 * Fills a new database with invented records of a small family, the same on each run with the same
 * library. generate() creates the schema in a temporary file, lets one Generator insert all rows
 * in a single transaction and then moves the file into place. The generator's methods draw from
 * one random engine with a fixed seed, so the order of calls is part of the result: an extra draw
 * changes whatever is drawn after it. Row counts come from a DataShape, and rows are handed to the
 * persons in turn.
 */
#include "datagen.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QDate>
#include <QFile>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace velentor::bench {

namespace standardschema = store::standardschema;
namespace dayserial = store::dayserial;
using store::Connection;
using store::quoteIdentifier;
using store::Statement;

namespace {

// The span of the examinations, 14610 days. The second date is also the present day of the
// benchmark's fixed clock, so reminders after it count as still to come.
const QDate kFirstDate(1986, 1, 1);
const QDate kLastDate(2026, 1, 1);

class Generator
{
public:
    Generator(Connection& connection, const DataShape& shape) : m_connection(connection), m_shape(shape) {}

    // The last argument is the number of leading indicators that are filled in most rows. Changing
    // the order of these calls changes the data, as they share one random engine.
    void run()
    {
        analysis(QStringLiteral("Таб_БАК"), m_shape.bakRows, 10);
        analysis(QStringLiteral("Таб_ОАК"), m_shape.oakRows, 8);
        analysis(QStringLiteral("Таб_ОАМ"), m_shape.oamRows, 6);
        analysis(QStringLiteral("Таб_Ден"), m_shape.denRows, 4);
        reminders();
        medications();
        doctorVisits();
        neoplasms();
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    int uniformInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }
    bool chance(double p) { return uniform(0, 1) < p; }
    static double rounded(double v) { return std::round(v * 100.0) / 100.0; }

    // Day of row i of n: the rows walk evenly through the whole span, with a few days of jitter, so each person
    // (row i belongs to person i mod 6) is examined at a steady pace.
    double dayOf(int i, int n)
    {
        const double span = lastDay() - firstDay();
        // With four rows the centres lie at 1/8, 3/8, 5/8 and 7/8 of the span, so row 0 falls
        // about 1826 days after the first day. The lower bound of 1 avoids a division by zero for
        // an empty shape.
        const double base = firstDay() + span * (static_cast<double>(i) + 0.5) / std::max(1, n);
        // Whole days only. The clamp holds the first and last rows inside the span when many rows
        // put their centres closer than five days to its ends.
        return std::clamp(std::floor(base + uniform(-5, 5)), double(firstDay()), double(lastDay()));
    }

    // Draws a value around the normal range for the sex. A range of 4 to 6 gives values between
    // 3.6 and 6.4, with about two in seven outside it. A missing lower limit counts as 0; a
    // missing upper one is made from the lower, so 10 gives 21.
    double value(const standardschema::Indicator& ind, const QString& sex, bool allowNegative)
    {
        double lo = sex == QStringLiteral("м") ? ind.menMin : ind.womenMin;
        double hi = sex == QStringLiteral("м") ? ind.menMax : ind.womenMax;
        if (std::isnan(lo))
            lo = 0.0;
        if (std::isnan(hi))
            hi = lo * 2 + 1;
        const double span = hi - lo;
        double v = lo + span * uniform(-0.2, 1.2); // now and then out of range
        // Wide ranges can reach below zero: 1 to 10 starts at -0.8, which is raised to 0.5, half
        // the lower limit. With a lower limit of 0 the least value is 0.01.
        if (!allowNegative)
            v = std::max(v, lo > 0 ? lo * 0.5 : 0.01);
        v = rounded(v);
        // Zero is avoided because the chart query treats a zero like an empty cell; the
        // examination would be missing there.
        return v == 0 ? 0.01 : v;
    }

    // The first `core` indicators are taken at most examinations; every other one only now and then, so most
    // indicator cells of a row stay empty.
    void analysis(const QString& table, int rows, int core)
    {
        const auto& indicators = standardschema::indicatorRanges(table);
        const bool den = table == QStringLiteral("Таб_Ден");
        // This order fixes the parameter numbers: name, date and sex are 1 to 3, and the
        // indicators follow from 4 in the order of the schema.
        QStringList names = {QStringLiteral("Имя"), QStringLiteral("Дата"), QStringLiteral("Пол")};
        for (const auto& i : indicators)
            names << i.name;
        QStringList quoted;
        for (const QString& n : names)
            quoted << quoteIdentifier(n);
        Statement insert(m_connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(quoteIdentifier(table), quoted.join(QLatin1Char(',')),
                                                QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        const QList<Person>& family = persons();
        for (int r = 0; r < rows; ++r) {
            const Person& p = family.at(r % family.size());
            // A statement that has been stepped must be reset before new values can be bound. One
            // prepared statement serves all rows, so the SQL is parsed once.
            insert.reset();
            insert.bind(1, p.name);
            insert.bind(2, dayOf(r, rows));
            insert.bind(3, p.sex);
            int position = 4;
            for (std::size_t k = 0; k < indicators.size(); ++k) {
                // Core indicators are filled with a chance of 0.9 and others with 0.07; for
                // Таб_Ден the chances are 0.7 and 0.25. A skipped cell draws no value, so the
                // number of draws differs from row to row.
                const bool taken = chance(static_cast<int>(k) < core ? (den ? 0.7 : 0.9) : (den ? 0.25 : 0.07));
                insert.bind(position++, taken ? QVariant(value(indicators[k], p.sex, den)) : QVariant());
            }
            insert.step();
        }
    }

    void reminders()
    {
        static const QStringList things = {
            QStringLiteral("Сдать БАК"),         QStringLiteral("Сдать ОАК и ОАМ"),    QStringLiteral("Денситометрия"),
            QStringLiteral("Приём у терапевта"), QStringLiteral("Флюорография"),       QStringLiteral("УЗИ щитовидки"),
            QStringLiteral("Купить лекарства"),  QStringLiteral("Прививка от гриппа"), QStringLiteral("Стоматолог")};
        Statement insert(m_connection,
                         QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) "
                                        "VALUES (?,?,?,?)"));
        const int n = m_shape.reminders;
        for (int r = 0; r < n; ++r) {
            // The last tenth lies ahead of the end date; of the past ones a few were never marked done.
            const bool future = r >= n - n / 10;
            const double day = future ? lastDay() + uniformInt(1, 365) : dayOf(r, n - n / 10);
            insert.reset();
            // The fraction of the day is the time: 0.375 of 24 hours is 9:00.
            insert.bind(1, day + 0.375);
            insert.bind(2, persons().at(r % persons().size()).name);
            insert.bind(3, things.at(r % things.size()));
            // Future reminders are left unmarked without a draw; about one in fifty of the past
            // ones stays open as well.
            insert.bind(4, future || chance(0.02) ? QVariant() : QVariant(QStringLiteral("выполнено")));
            insert.step();
        }
    }

    void medications()
    {
        static const QStringList names = {QStringLiteral("Аспирин"),      QStringLiteral("Ибупрофен"),
                                          QStringLiteral("Витамин D3"),   QStringLiteral("Омепразол"),
                                          QStringLiteral("Амоксициллин"), QStringLiteral("Кальций")};
        Statement insert(m_connection, QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES (?,?,?)"));
        for (int r = 0; r < m_shape.medications; ++r) {
            insert.reset();
            // There are as many medicines as persons, so the two indexes run together and a person
            // gets the same medicine each time.
            insert.bind(1, names.at(r % names.size()));
            insert.bind(2, QStringLiteral("%1: по 1 таблетке %2 раза в день, %3 дней")
                               .arg(persons().at(r % persons().size()).name)
                               .arg(uniformInt(1, 3))
                               .arg(uniformInt(5, 30)));
            insert.bind(3, dayOf(r, m_shape.medications));
            insert.step();
        }
    }

    void doctorVisits()
    {
        Statement insert(m_connection, QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES (?,?)"));
        for (int r = 0; r < m_shape.doctorVisits; ++r) {
            insert.reset();
            // The running number makes each event text different, even for the same person.
            insert.bind(1, QStringLiteral("%1: приём у врача, жалобы на самочувствие, назначено обследование №%2")
                               .arg(persons().at(r % persons().size()).name)
                               .arg(r + 1));
            insert.bind(2, dayOf(r, m_shape.doctorVisits));
            insert.step();
        }
    }

    void neoplasms()
    {
        Statement insert(
            m_connection,
            QStringLiteral("INSERT INTO Таб_Новообразования (Где, Размеры, Объём, Дата) VALUES (?,?,?,?)"));
        for (int r = 0; r < m_shape.neoplasms; ++r) {
            const double a = rounded(uniform(5, 20)), b = rounded(uniform(4, 15)), c = rounded(uniform(3, 10));
            insert.reset();
            insert.bind(1, QStringLiteral("Узел щитовидной железы (%1)").arg(persons().at(r % persons().size()).name));
            insert.bind(2, QStringLiteral("%1x%2x%3").arg(a).arg(b).arg(c));
            // Sizes of 10, 8 and 5 give 400 * 0.523 = 209.2. The sizes are rounded first, so the
            // volume agrees with the text stored beside it.
            insert.bind(3, rounded(a * b * c * 0.523));
            insert.bind(4, dayOf(r, m_shape.neoplasms));
            insert.step();
        }
    }

    Connection& m_connection;
    DataShape m_shape;
    // The fixed seed makes runs comparable. The distributions are left to the standard library, so
    // another library may give other values from the same seed.
    std::mt19937 m_random{20240611u};
};

} // namespace

// Rows take their person by index, so a change of order or number moves data between persons. The
// sex must be written exactly as value() compares it; anything else gets the women's range.
const QList<Person>& persons()
{
    static const QList<Person> family = {
        {QStringLiteral("Пётр"), QStringLiteral("м")},    {QStringLiteral("Мария"), QStringLiteral("ж")},
        {QStringLiteral("Алексей"), QStringLiteral("м")}, {QStringLiteral("Ольга"), QStringLiteral("ж")},
        {QStringLiteral("Сергей"), QStringLiteral("м")},  {QStringLiteral("Анна"), QStringLiteral("ж")}};
    return family;
}

// The numbers are matched to the fields of DataShape by position, so a new or moved field there
// needs the same change here.
DataShape lifetimeShape()
{
    return {3000, 3000, 3000, 3000, 240, 600, 900, 120};
}

// Only the four analysis tables grow with the scale: 0.5 gives 50000 and 10000 rows. The result is
// cut to a whole number, and at least one row is kept for a very small scale.
DataShape stressShape(double scale)
{
    const auto scaled = [scale](int n) { return std::max(1, static_cast<int>(n * scale)); };
    return {scaled(100000), scaled(20000), scaled(20000), scaled(20000), 240, 600, 900, 120};
}

int firstDay()
{
    return dayserial::wholeDay(dayserial::fromDate(kFirstDate));
}

int lastDay()
{
    return dayserial::wholeDay(dayserial::fromDate(kLastDate));
}

// Builds the database under a temporary name, so an exception while filling leaves an existing
// file at the path as it was.
void generate(const QString& path, const QString& password, const DataShape& shape)
{
    const QString part = path + QStringLiteral(".part");
    // A remainder of an interrupted run would otherwise be opened again, with its old tables and
    // rows.
    QFile::remove(part);
    {
        Connection connection;
        connection.open(part, password, Connection::OpenMode::CreateIfMissing);
        standardschema::createAll(connection);
        // One transaction spares a commit for each of the many rows. It is declared after the
        // connection and so ends before it, and the block closes both before the file is renamed.
        store::Transaction transaction(connection);
        Generator(connection, shape).run();
        transaction.commit();
    }
    // QFile::rename does not replace an existing file, so the old database has to go first.
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw std::runtime_error("cannot rename the generated database into place");
}

} // namespace velentor::bench
