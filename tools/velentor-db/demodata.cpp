/*
 * Fills a database with an invented family's medical history: laboratory analyses, bone density
 * scans, reminders, medications, doctor visits and growths. fillDemoData wraps one Generator run
 * in a transaction, and the tables must exist by then. Examination dates and results come from a
 * single seeded random sequence, while the text rows are fixed lists placed relative to the given
 * day, so the same day and seed give the same data. As the draws share that sequence, adding,
 * removing or reordering one changes the values that follow it.
 */
#include "demodata.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace velentor::tools {

using store::Connection;
using store::Statement;
using store::standardschema::Indicator;
namespace dayserial = store::dayserial;

namespace {

// One member of the family as the generator sees it: trends steer the analyses, while the two
// T-score fields steer densitometry and have no effect for a member it is not called for.
struct Person
{
    QString name;
    QString sex; // "м" or "ж"
    // Indicators this person has trouble with, drifting out of range over the years; the sign says which way.
    QHash<QString, int> trends;
    double tScore;      // densitometry T-score at the first examination
    double tScoreSlope; // change per year
};

// INSERT of one examination: Имя, Дата, Пол and every indicator of the list, as positional parameters.
QString analysisInsertSql(const QString& table, const std::vector<Indicator>& list)
{
    // The column order here is the binding order in analyses and densitometry: 1 to 3 for the
    // fixed columns, then indicator k of the list at 4 + k. Two indicators give five names and
    // "?,?,?,?,?".
    QStringList names = {QStringLiteral("\"Имя\""), QStringLiteral("\"Дата\""), QStringLiteral("\"Пол\"")};
    for (const Indicator& i : list)
        names << store::quoteIdentifier(i.name);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(store::quoteIdentifier(table), names.join(QLatin1Char(',')),
             QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
}

class Generator
{
public:
    Generator(Connection& connection, const QDate& today, std::uint32_t seed)
        : m_connection(connection), m_today(today), m_random(seed), m_start(today.addYears(-6))
    {
    }

    void run();

private:
    double uniform(double lo, double hi) { return lo + (hi - lo) * m_random.generateDouble(); }
    bool chance(double p) { return m_random.generateDouble() < p; }
    static double rounded(double value, double scale);
    QList<QDate> examinationDates(int firstOffsetDays, int intervalDays, int jitterDays);
    void analyses(const QString& table, const Person& person, const QList<QDate>& dates, const QSet<QString>& core,
                  double otherShare);
    void densitometry(const Person& person, const QList<QDate>& dates);
    void reminders();
    void medications();
    void doctorVisits();
    void neoplasms();
    double dateTime(int daysBack, int hour, int minute) const
    {
        return dayserial::fromDateTime(QDateTime(m_today.addDays(-daysBack), QTime(hour, minute)));
    }

    Connection& m_connection;
    QDate m_today;
    QRandomGenerator m_random;
    QDate m_start;
    QList<Person> m_family;
};

// The decimals follow the size of scale, not of value, so results of one indicator keep the same
// precision however small they are. With a scale of 5.2, 4.137 becomes 4.14; a scale of 150 gives
// whole numbers, and one below 1 gives three decimals.
double Generator::rounded(double value, double scale)
{
    const int decimals = scale >= 100 ? 0 : scale >= 10 ? 1 : scale >= 1 ? 2 : 3;
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

QList<QDate> Generator::examinationDates(int firstOffsetDays, int intervalDays, int jitterDays)
{
    QList<QDate> dates;
    // The step is added to the unshifted date, so the shifts do not add up over the years.
    // intervalDays must be above zero or the loop would not end.
    for (QDate d = m_start.addDays(firstOffsetDays); d < m_today.addDays(-7); d = d.addDays(intervalDays)) {
        // For a jitter of 20, bounded(41) gives 0 to 40, and taking off 20 makes a shift of -20 to
        // 20 days; a jitter of 0 leaves the date alone. A shift may place an early date slightly
        // before m_start.
        const QDate jittered = d.addDays(static_cast<qint64>(m_random.bounded(2 * jitterDays + 1)) - jitterDays);
        // The shift can carry a date into the last week, which is kept free of examinations, so
        // the limit is tested again.
        if (jittered < m_today.addDays(-7))
            dates << jittered;
    }
    return dates;
}

void Generator::analyses(const QString& table, const Person& person, const QList<QDate>& dates,
                         const QSet<QString>& core, double otherShare)
{
    const std::vector<Indicator>& list = store::standardschema::indicatorRanges(table);
    Statement st(m_connection, analysisInsertSql(table, list));
    const bool man = person.sex == QStringLiteral("м");
    // Where within the range each indicator of this person usually lies.
    std::vector<double> baseline;
    // Drawn once per person and table, so that results of one indicator vary around a personal
    // level. With the 0.12 of variation below, a position without drift lies between 0.13 and
    // 0.82, inside the range.
    for (std::size_t k = 0; k < list.size(); ++k)
        baseline.push_back(uniform(0.25, 0.7));

    for (const QDate& date : dates) {
        const double years = static_cast<double>(m_start.daysTo(date)) / 365.25;
        // Skipped cells below are not bound, so an empty cell depends on reset() leaving no value
        // of the previous row behind.
        st.reset();
        st.bind(1, person.name);
        st.bind(2, dayserial::fromDate(date));
        st.bind(3, person.sex);
        int p = 4;
        for (std::size_t k = 0; k < list.size(); ++k, ++p) {
            const Indicator& ind = list[k];
            const double lo = man ? ind.menMin : ind.womenMin;
            const double hi = man ? ind.menMax : ind.womenMax;
            // Drifting indicators are measured at each examination like the core ones, so their
            // course has no gaps. chance() is called only for the rest, so changing core or trends
            // shifts the random sequence too.
            const bool measured = core.contains(ind.name) || person.trends.contains(ind.name) || chance(otherShare);
            // A NaN limit gives no range to place a value in, so the indicator is skipped for this
            // sex even if it is in core.
            if (std::isnan(lo) || std::isnan(hi) || !measured) {
                // Most cells stay empty; a few hold the 0 that also means "not measured".
                if (!std::isnan(lo) && chance(0.02))
                    st.bind(p, 0.0);
                continue;
            }
            double value = 0;
            if (hi == lo) {
                // Findings that should be absent: now and then one is seen.
                value = chance(0.06) ? 1.0 : lo;
            } else {
                double position = baseline[k] + uniform(-0.12, 0.12);
                const auto trend = person.trends.constFind(ind.name);
                // Position 0 is the lower limit and 1 the upper. After 5 years the drift is 0.1 +
                // 0.12 × 5 = 0.7, so a baseline of 0.5 ends near 1.2, above the range, or near
                // -0.2 for a trend of -1. An indicator without a trend strays outside in about 4 %
                // of measurements.
                if (trend != person.trends.constEnd())
                    position += trend.value() * (0.1 + 0.12 * years);
                else if (chance(0.04))
                    position = chance(0.5) ? uniform(1.05, 1.4) : uniform(-0.4, -0.05);
                value = lo + (hi - lo) * position;
                if (lo >= 0)
                    value = std::max(value, 0.0);
            }
            value = rounded(value, std::max(std::fabs(lo), std::fabs(hi)));
            // A stored 0 reads as "not measured", so a real result that is clamped or rounded to 0
            // is moved to 5 % of the range: with limits 0 and 10 it becomes 0.5. Findings with
            // equal limits keep their 0.
            if (value == 0 && hi != lo)
                value = rounded(lo + (hi - lo) * 0.05, std::fabs(hi));
            st.bind(p, value);
        }
        st.step();
    }
}

void Generator::densitometry(const Person& person, const QList<QDate>& dates)
{
    const QString table = QStringLiteral("Таб_Ден");
    const std::vector<Indicator>& list = store::standardschema::indicatorRanges(table);
    Statement st(m_connection, analysisInsertSql(table, list));
    const bool man = person.sex == QStringLiteral("м");
    std::vector<double> siteOffset;
    // Each site keeps its own offset through the years, while the 0.1 drawn further down is the
    // spread of a single scan.
    for (std::size_t k = 0; k < list.size(); ++k)
        siteOffset.push_back(uniform(-0.4, 0.4));
    const double height = man ? 178 : 163;
    double weight = man ? 86 : 68;
    for (const QDate& date : dates) {
        const double years = static_cast<double>(m_start.daysTo(date)) / 365.25;
        // The site values of a scan derive from this one figure, so they agree with each other. A
        // start of -1.4 with a slope of -0.22 gives -2.5 after five years; at a site without
        // offset or spread the МПК value is then 1.05 - 0.275 = 0.775 and the percentage 100 - 30
        // = 70.
        const double t = person.tScore + person.tScoreSlope * years;
        // Weight is a running walk: each scan moves it by up to 1.5 from the previous one, and the
        // unrounded figure feeds ИМТ. A weight of 86 at a height of 178 gives 27.1.
        weight += uniform(-1.5, 1.5);
        st.reset();
        st.bind(1, person.name);
        st.bind(2, dayserial::fromDate(date));
        st.bind(3, person.sex);
        int p = 4;
        for (std::size_t k = 0; k < list.size(); ++k, ++p) {
            const QString& n = list[k].name;
            const double site = t + siteOffset[k] + uniform(-0.1, 0.1);
            // The kind of value is told from the column name, and the first match wins. A name
            // that matches no branch leaves v at 0, which is then stored, so a new kind of column
            // needs a branch of its own.
            double v = 0;
            if (n.contains(QStringLiteral("показатель")))
                v = std::round(site * 10) / 10;
            else if (n.endsWith(QStringLiteral("_процент")))
                v = std::round(100 + 12 * site);
            else if (n.endsWith(QStringLiteral("_МПК")))
                v = std::round((1.05 + 0.11 * site) * 1000) / 1000;
            else if (n.endsWith(QLatin1String("_BMC")) || n.endsWith(QStringLiteral("_Площадь")))
                v = rounded(uniform(list[k].menMin, list[k].menMax), 10);
            else if (n == QStringLiteral("Рост"))
                v = height;
            else if (n == QStringLiteral("Вес"))
                v = std::round(weight);
            else if (n == QStringLiteral("ИМТ"))
                v = std::round(weight / (height / 100 * height / 100) * 10) / 10;
            // The forearm is measured only now and then; its cell stays empty otherwise.
            if (n == QStringLiteral("Предплечье_МПК") && !chance(0.3))
                continue;
            st.bind(p, v);
        }
        st.step();
    }
}

void Generator::reminders()
{
    struct Reminder
    {
        int daysFromToday;
        const char16_t* name;
        const char16_t* what;
        const char16_t* mark;
    };
    const Reminder list[] = {
        {-400, u"Пётр Иванович", u"Сдать ПСА", u"сделано"},
        {-200, u"Пётр", u"Прививка от клещевого энцефалита", u"выполнено"},
        {-90, u"Анна", u"Сдать общий анализ крови", u"выполнено"},
        {-40, u"Анна Петровна", u"Сдать кровь на ТТГ и Т4 свободный", u""},
        {-12, u"Пётр Иванович", u"Записаться к кардиологу", u""},
        {-3, u"Иван", u"Купить омепразол на курс", u""},
        {-3, u"Анна", u"Забрать результаты УЗИ", u"+"},
        {0, u"Анна Петровна", u"Повторить денситометрию", u""},
        {1, u"Иван", u"Сдать биохимию натощак", u""},
        {30, u"Анна", u"УЗИ щитовидной железы", u""},
        {120, u"Пётр Иванович", u"Повторить УЗИ почек", u""},
        {365, u"Анна Петровна", u"Диспансеризация", u""},
    };
    Statement st(m_connection, QStringLiteral("INSERT INTO \"Таб_Напоминания\" (\"Дата\", \"Имя\", \"Что_сделать\", "
                                              "\"Отметка_выполнения\") VALUES (?, ?, ?, ?)"));
    for (const Reminder& r : list) {
        st.reset();
        st.bind(1, dayserial::fromDate(m_today.addDays(r.daysFromToday)));
        st.bind(2, QString::fromUtf16(r.name));
        st.bind(3, QString::fromUtf16(r.what));
        // The entry 12 days back is picked by its offset to get empty text; others without a mark
        // get a null value. Moving that entry to another day means changing the number below too.
        const QString mark = QString::fromUtf16(r.mark);
        // A reminder not yet done has no mark at all, or (as after clearing a cell) an empty one.
        st.bind(4, mark.isEmpty() ? (r.daysFromToday == -12 ? QVariant(QString(QLatin1String(""))) : QVariant())
                                  : QVariant(mark));
        st.step();
    }
}

void Generator::medications()
{
    struct Medication
    {
        int daysBack;
        const char16_t* name;
        const char16_t* description;
    };
    const Medication list[] = {
        {2000, u"Амоксициллин", u"Анна: ангина.\r\nПо 500 мг 3 раза в день 7 дней.\r\nПереносимость хорошая."},
        {1650, u"Аторвастатин",
         u"Пётр Иванович: холестерин 6,8.\r\n20 мг вечером, постоянно.\r\nКонтроль АЛТ/АСТ через 3 месяца."},
        {1400, u"Эутирокс",
         u"Анна Петровна: гипотиреоз.\r\n50 мкг утром натощак за 30 минут до еды.\r\nДозу подбирать по ТТГ."},
        {1100, u"Омепразол", u"Иван: гастрит.\r\n20 мг 2 раза в день, 4 недели."},
        {800, u"Кальций-Д3 Никомед",
         u"Анна Петровна: остеопения по денситометрии.\r\nПо 1 таблетке 2 раза в день.\r\nВитамин D — 2000 МЕ."},
        {600, u"Ибупрофен", u"Пётр: растяжение голеностопа.\r\n200 мг при боли, не больше 3 раз в день."},
        {420, u"Мальтофер", u"Анна: низкий ферритин.\r\nПо 1 таблетке в день во время еды, 3 месяца."},
        {150, u"Аторвастатин", u"Пётр Иванович: доза увеличена до 40 мг.\r\nЛПНП 3,9."},
        {60, u"Алендронат",
         u"Анна Петровна: остеопороз.\r\n70 мг раз в неделю утром натощак,\r\nзапивать стаканом воды, 30 минут не "
         u"ложиться."},
        {10, u"Омепразол", u"Иван: обострение.\r\n20 мг утром, 2 недели."},
    };
    Statement st(m_connection,
                 QStringLiteral("INSERT INTO \"Tab_Lek\" (\"Название\", \"Описание\", \"Дата\") VALUES (?, ?, ?)"));
    int minute = 5;
    for (const Medication& m : list) {
        st.reset();
        st.bind(1, QString::fromUtf16(m.name));
        st.bind(2, QString::fromUtf16(m.description));
        st.bind(3, dateTime(m.daysBack, 19, (minute += 7) % 60));
        st.step();
    }
}

void Generator::doctorVisits()
{
    struct Visit
    {
        int daysBack;
        const char16_t* event;
    };
    // Some visits tell the same story as neoplasms: the thyroid lump 200 days back and the kidney
    // cyst 320 days back have rows there with the same daysBack, so change them together.
    const Visit list[] = {
        {2100, u"Анна Петровна, эндокринолог.\r\nТТГ 6,2, назначен Эутирокс.\r\nКонтроль через 2 месяца."},
        {1700, u"Пётр Иванович, терапевт.\r\nХолестерин повышен, назначен аторвастатин."},
        {1300, u"Иван, гастроэнтеролог.\r\nФГДС: поверхностный гастрит.\r\nОмепразол 4 недели."},
        {900, u"Анна Петровна, ревматолог.\r\nДенситометрия: остеопения.\r\nКальций и витамин D."},
        {700, u"Пётр, хирург.\r\nРастяжение связок голеностопа, рентген без переломов."},
        {500, u"Анна, гинеколог.\r\nПлановый осмотр, без особенностей."},
        {320, u"Пётр Иванович, уролог.\r\nУЗИ почек: киста правой почки.\r\nПовтор через год."},
        {200, u"Анна Петровна, эндокринолог.\r\nУЗИ щитовидной железы: узел левой доли растёт.\r\nПункция не нужна."},
        {45, u"Пётр Иванович, кардиолог.\r\nЭКГ без динамики.\r\nАторвастатин 40 мг."},
        {20, u"Анна Петровна, ревматолог.\r\nОстеопороз, назначен алендронат."},
    };
    Statement st(m_connection, QStringLiteral("INSERT INTO \"Таб_ПоходыВрач\" (\"Событие\", \"Дата\") VALUES (?, ?)"));
    for (const Visit& v : list) {
        st.reset();
        st.bind(1, QString::fromUtf16(v.event));
        st.bind(2, dateTime(v.daysBack, 20, 15));
        st.step();
    }
}

void Generator::neoplasms()
{
    struct Finding
    {
        int daysBack;
        const char16_t* where;
        double a, b, c; // mm; a == 0: no sizes written
    };
    const Finding list[] = {
        {2050, u"Щитовидная железа, левая доля, узел", 6, 5, 5},
        {1500, u"Щитовидная железа, левая доля, узел", 7, 6, 6},
        {900, u"Щитовидная железа, левая доля, узел", 9, 7, 8},
        {200, u"Щитовидная железа, левая доля, узел", 11, 8, 9},
        {1800, u"Родинка на спине", 0, 0, 0},
        {320, u"Киста правой почки", 14, 12, 12},
        {30, u"Киста правой почки", 15, 13, 12},
        {400, u"Лимфоузел шейный справа", 12, 6, 5},
    };
    Statement st(m_connection, QStringLiteral("INSERT INTO \"Таб_Новообразования\" (\"Где\", \"Размеры\", \"Объём\", "
                                              "\"Дата\") VALUES (?, ?, ?, ?)"));
    for (const Finding& f : list) {
        st.reset();
        st.bind(1, QString::fromUtf16(f.where));
        if (f.a > 0) {
            // The sizes are in mm, so the product is divided by 1000 to reach ml: 6, 5 and 5 give
            // 0.524 × 150 / 1000 = 0.0786, stored as 0.079.
            st.bind(2, QStringLiteral("%1×%2×%3 мм").arg(f.a).arg(f.b).arg(f.c));
            // Ellipsoid volume in ml: 0.524 × a × b × c, the sizes in cm.
            st.bind(3, std::round(0.524 * f.a * f.b * f.c / 1000.0 * 1000) / 1000);
        } else {
            // The volume is left unbound here although earlier rows had one, so reset() must have
            // cleared parameter 3.
            st.bind(2, QStringLiteral("около 4 мм"));
        }
        st.bind(4, dateTime(f.daysBack, 18, 40));
        st.step();
    }
}

void Generator::run()
{
    // The order matters: densitometry is called below by index, with 0, 1 and 3. Trends are
    // matched by indicator name alone, so «Глюкоза» drifts in any analysis table whose list has
    // that name.
    m_family = {
        {QStringLiteral("Пётр Иванович"),
         QStringLiteral("м"),
         {{QStringLiteral("Холестерин_общий"), 1},
          {QStringLiteral("Холестерин_ЛПНП"), 1},
          {QStringLiteral("Глюкоза"), 1}},
         -0.6,
         -0.05},
        {QStringLiteral("Анна Петровна"),
         QStringLiteral("ж"),
         {{QStringLiteral("ТТГ"), 1}, {QStringLiteral("Витамин_D"), -1}},
         -1.4,
         -0.22},
        {QStringLiteral("Иван"), QStringLiteral("м"), {{QStringLiteral("АЛТ"), 1}}, 0.2, -0.02},
        {QStringLiteral("Анна"),
         QStringLiteral("ж"),
         {{QStringLiteral("Ферритин"), -1}, {QStringLiteral("Гемоглобин"), -1}},
         0.4,
         0.0},
        {QStringLiteral("Пётр"), QStringLiteral("м"), {}, 0.8, 0.0},
    };
    const QSet<QString> bakCore = {QStringLiteral("Глюкоза"),
                                   QStringLiteral("Холестерин_общий"),
                                   QStringLiteral("АЛТ"),
                                   QStringLiteral("АСТ"),
                                   QStringLiteral("Креатинин"),
                                   QStringLiteral("Мочевина"),
                                   QStringLiteral("Билирубин_общий"),
                                   QStringLiteral("Белок_общий")};
    const QSet<QString> oakCore = {QStringLiteral("Гемоглобин"), QStringLiteral("Эритроциты"),
                                   QStringLiteral("Лейкоциты"), QStringLiteral("Тромбоциты"), QStringLiteral("СОЭ")};
    const QSet<QString> oamCore = {QStringLiteral("Удельный_вес"), QStringLiteral("pH"), QStringLiteral("Белок"),
                                   QStringLiteral("Глюкоза"), QStringLiteral("Лейкоциты_в_поле_зрения")};

    int offset = 10;
    for (const Person& person : m_family) {
        // A longer interval means fewer examinations: over six years a step of 365 days gives
        // about 6 dates where 200 gives about 11. The third table uses 365 for the whole family.
        const bool child = person.name == QStringLiteral("Пётр");
        analyses(QStringLiteral("Таб_БАК"), person, examinationDates(offset, child ? 365 : 200, 20), bakCore, 0.3);
        analyses(QStringLiteral("Таб_ОАК"), person, examinationDates(offset + 3, child ? 300 : 180, 15), oakCore, 0.8);
        analyses(QStringLiteral("Таб_ОАМ"), person, examinationDates(offset + 5, 365, 25), oamCore, 0.75);
        offset += 23;
    }
    densitometry(m_family[1], examinationDates(40, 365, 30));
    densitometry(m_family[0], examinationDates(400, 730, 30));
    // With an offset of 1500 and a step of 5000 days only one date fits into six years, so this
    // person gets a single scan; the two calls above yield six and three.
    densitometry(m_family[3], examinationDates(1500, 5000, 0));
    reminders();
    medications();
    doctorVisits();
    neoplasms();
}

} // namespace

void fillDemoData(Connection& connection, const QDate& today, std::uint32_t seed)
{
    // An exception from an insert leaves before commit() is reached, so the family is not
    // committed in part. One transaction also spares SQLite a commit per row.
    store::Transaction transaction(connection);
    Generator(connection, today, seed).run();
    transaction.commit();
}

} // namespace velentor::tools
