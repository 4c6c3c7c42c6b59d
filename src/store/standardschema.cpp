/*
 * Defines the standard database: the columns of each table, the indicators with their normal
 * ranges, and the SQL that creates the tables and fills the reference ones. The indicator lists
 * are the common source: their names become columns in both the analysis tables and the matching
 * reference tables, and their limits become the reference rows. Table names come from
 * schema::tables(), while columns() decides the layout by table name, so a new table must be known
 * to both. createAll ties the steps together in one transaction, with the tables made before the
 * rows that go into them.
 */
#include "standardschema.h"

#include "connection.h"
#include "schema.h"
#include "statement.h"
#include "storeerror.h"

#include <cmath>
#include <limits>

namespace velentor::store::standardschema {

namespace {

// Marks a limit that does not exist, as opposed to a limit of 0. NaN compares unequal even to
// itself, so it has to be detected with std::isnan, as insertReferenceRows does.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Repeats one range for men and women, so code reading an Indicator needs no special case for
// ranges that do not depend on sex.
Indicator both(const char16_t* name, double min, double max)
{
    return {QString::fromUtf16(name), min, max, min, max};
}

// The limits go into Indicator by position, men before women and minimum before maximum; swapping
// two arguments would compile and silently store a wrong range.
Indicator bySex(const char16_t* name, double menMin, double menMax, double womenMin, double womenMax)
{
    return {QString::fromUtf16(name), menMin, menMax, womenMin, womenMax};
}

// Biochemistry: common adult ranges in the units of Russian laboratories (ммоль/л, мкмоль/л, Ед/л, г/л ...).
const std::vector<Indicator>& bakIndicators()
{
    // Each name becomes a column in Таб_БАК and in Таб_рефЗначБАК, so it must be unique within the
    // list, and the order here is the column order. The same name may appear in another list with
    // other limits: Глюкоза is 3.9 to 6.1 here and 0 to 0.8 in the urine list. A range is
    // therefore looked up by table as well as by name.
    static const std::vector<Indicator> list = {
        both(u"Глюкоза", 3.9, 6.1),
        both(u"Гликированный_гемоглобин", 4.0, 6.0),
        both(u"Фруктозамин", 205, 285),
        both(u"Инсулин", 2.6, 24.9),
        both(u"С-пептид", 0.9, 7.1),
        both(u"Холестерин_общий", 3.0, 5.2),
        bySex(u"Холестерин_ЛПВП", 1.0, 2.2, 1.2, 2.2),
        both(u"Холестерин_ЛПНП", 0, 3.0),
        both(u"Холестерин_ЛПОНП", 0.13, 1.0),
        both(u"Триглицериды", 0.4, 1.7),
        both(u"Коэффициент_атерогенности", 0, 3.0),
        bySex(u"Аполипопротеин_A1", 1.04, 2.02, 1.08, 2.25),
        bySex(u"Аполипопротеин_B", 0.66, 1.33, 0.60, 1.17),
        both(u"Липопротеин_a", 0, 0.3),
        both(u"Белок_общий", 64, 83),
        both(u"Альбумин", 35, 52),
        both(u"Глобулины", 20, 35),
        bySex(u"Мочевина", 3.2, 7.4, 2.6, 6.7),
        bySex(u"Креатинин", 62, 115, 53, 97),
        bySex(u"Мочевая_кислота", 202, 416, 143, 339),
        both(u"Цистатин_C", 0.62, 1.15),
        both(u"СКФ", 90, 150),
        both(u"Билирубин_общий", 3.4, 20.5),
        both(u"Билирубин_прямой", 0, 8.6),
        both(u"Билирубин_непрямой", 0, 19),
        bySex(u"АЛТ", 0, 41, 0, 33),
        bySex(u"АСТ", 0, 40, 0, 32),
        bySex(u"ГГТ", 10, 71, 6, 42),
        bySex(u"Щелочная_фосфатаза", 40, 129, 35, 104),
        bySex(u"ЛДГ", 135, 225, 135, 214),
        bySex(u"Креатинкиназа", 0, 190, 0, 167),
        both(u"Креатинкиназа_МВ", 0, 24),
        both(u"Альфа-амилаза", 28, 100),
        both(u"Амилаза_панкреатическая", 13, 53),
        both(u"Липаза", 13, 60),
        bySex(u"Холинэстераза", 5320, 12920, 4260, 11250),
        both(u"Калий", 3.5, 5.1),
        both(u"Натрий", 136, 145),
        both(u"Хлор", 98, 107),
        both(u"Кальций_общий", 2.15, 2.55),
        both(u"Кальций_ионизированный", 1.13, 1.32),
        both(u"Магний", 0.66, 1.07),
        both(u"Фосфор", 0.81, 1.45),
        bySex(u"Железо", 11.6, 31.3, 9.0, 30.4),
        bySex(u"Ферритин", 30, 400, 13, 150),
        bySex(u"Трансферрин", 2.15, 3.65, 2.5, 3.8),
        both(u"ОЖСС", 45, 77),
        both(u"Насыщение_трансферрина", 15, 50),
        both(u"Витамин_B12", 197, 771),
        both(u"Фолиевая_кислота", 3.1, 20.5),
        both(u"Витамин_D", 30, 100),
        both(u"Цинк", 10.7, 18.4),
        bySex(u"Медь", 11, 22, 12.6, 24.4),
        both(u"С-реактивный_белок", 0, 5),
        both(u"Ревматоидный_фактор", 0, 14),
        both(u"АСЛ-О", 0, 200),
        both(u"Фибриноген", 2.0, 4.0),
        both(u"Д-димер", 0, 0.5),
        both(u"Протромбиновое_время", 9.4, 12.5),
        both(u"МНО", 0.85, 1.15),
        both(u"Протромбин_по_Квику", 70, 130),
        both(u"АЧТВ", 25.4, 36.9),
        both(u"Тромбиновое_время", 10.3, 16.6),
        both(u"Антитромбин_III", 75, 125),
        bySex(u"Гомоцистеин", 5.5, 15, 4.5, 12),
        both(u"ТТГ", 0.4, 4.0),
        both(u"Т4_свободный", 9, 19),
        both(u"Т3_свободный", 2.6, 5.7),
        both(u"Антитела_к_ТПО", 0, 34),
        both(u"Антитела_к_ТГ", 0, 115),
        both(u"Паратгормон", 15, 65),
        both(u"Кортизол", 171, 536),
        bySex(u"Пролактин", 86, 324, 102, 496),
        bySex(u"Тестостерон", 8.64, 29, 0.29, 1.67),
        bySex(u"Эстрадиол", 40, 162, 68, 1269),
        bySex(u"ФСГ", 1.5, 12.4, 3.5, 21.5),
        bySex(u"ЛГ", 1.7, 8.6, 2.4, 12.6),
        bySex(u"Прогестерон", 0.16, 0.47, 0.6, 89),
        bySex(u"ДГЭА-С", 2.2, 15.2, 1.0, 11.7),
        bySex(u"ПСА_общий", 0, 4, kNone, kNone),
        bySex(u"ПСА_свободный", 0, 0.93, kNone, kNone),
        both(u"РЭА", 0, 5),
        both(u"СА-125", 0, 35),
        both(u"СА_19-9", 0, 37),
        both(u"Альфа-фетопротеин", 0, 7),
        both(u"Тропонин_I", 0, 0.03),
        both(u"NT-proBNP", 0, 125),
        both(u"Прокальцитонин", 0, 0.5),
    };
    return list;
}

const std::vector<Indicator>& oakIndicators()
{
    // A range of 0 to 0, as for Миелоциты, is a real range whose only normal value is zero. It is
    // stored as two numbers, unlike kNone, which is stored as no value.
    static const std::vector<Indicator> list = {
        bySex(u"Гемоглобин", 130, 170, 120, 150),
        bySex(u"Эритроциты", 4.3, 5.7, 3.8, 5.1),
        bySex(u"Гематокрит", 39, 49, 35, 45),
        both(u"MCV", 80, 100),
        both(u"MCH", 27, 34),
        both(u"MCHC", 320, 360),
        both(u"RDW-CV", 11.6, 14.8),
        both(u"RDW-SD", 37, 54),
        both(u"Ретикулоциты", 0.5, 1.5),
        both(u"Ретикулоциты_абс", 0.024, 0.084),
        both(u"Гемоглобин_в_ретикулоцитах", 28, 35),
        both(u"Тромбоциты", 150, 400),
        both(u"MPV", 7.4, 10.4),
        both(u"PDW", 10, 20),
        both(u"Тромбокрит", 0.15, 0.4),
        both(u"P-LCR", 13, 43),
        both(u"Лейкоциты", 4.0, 9.0),
        both(u"Нейтрофилы_палочкоядерные", 1, 6),
        both(u"Нейтрофилы_сегментоядерные", 47, 72),
        both(u"Нейтрофилы_процент", 48, 78),
        both(u"Нейтрофилы_абс", 1.8, 7.7),
        both(u"Лимфоциты_процент", 19, 37),
        both(u"Лимфоциты_абс", 1.0, 4.8),
        both(u"Моноциты_процент", 3, 11),
        both(u"Моноциты_абс", 0.05, 0.82),
        both(u"Эозинофилы_процент", 1, 5),
        both(u"Эозинофилы_абс", 0.02, 0.5),
        both(u"Базофилы_процент", 0, 1),
        both(u"Базофилы_абс", 0, 0.08),
        both(u"Незрелые_гранулоциты_процент", 0, 0.5),
        both(u"Незрелые_гранулоциты_абс", 0, 0.03),
        both(u"Метамиелоциты", 0, 0),
        both(u"Миелоциты", 0, 0),
        both(u"Плазматические_клетки", 0, 0),
        both(u"Атипичные_лимфоциты", 0, 0),
        both(u"Нормобласты", 0, 0),
        bySex(u"СОЭ", 2, 15, 2, 20),
        both(u"Цветовой_показатель", 0.85, 1.05),
        both(u"Лейкоцитарный_индекс_интоксикации", 0.3, 1.5),
    };
    return list;
}

// Urinalysis: strip-test results as numbers (0 negative), sediment per field of view or in "+" counts.
const std::vector<Indicator>& oamIndicators()
{
    // The 38 entries here give Таб_ОАМ 42 columns, four leading ones included, and Таб_рефЗначОАМ
    // 40 columns with its two. Both must stay at or above the minimums in schema.cpp, which are 40
    // and 35.
    static const std::vector<Indicator> list = {
        both(u"Количество_мл", 20, 300),
        both(u"Удельный_вес", 1.010, 1.025),
        both(u"pH", 5.0, 7.0),
        both(u"Белок", 0, 0.14),
        both(u"Глюкоза", 0, 0.8),
        both(u"Кетоновые_тела", 0, 0.5),
        both(u"Билирубин", 0, 3.4),
        both(u"Уробилиноген", 0, 17),
        both(u"Нитриты", 0, 0),
        both(u"Гемоглобин", 0, 0),
        both(u"Лейкоцитарная_эстераза", 0, 0),
        both(u"Аскорбиновая_кислота", 0, 0.6),
        bySex(u"Лейкоциты_в_поле_зрения", 0, 3, 0, 5),
        bySex(u"Эритроциты_в_поле_зрения", 0, 2, 0, 3),
        both(u"Эритроциты_неизменённые", 0, 2),
        both(u"Эритроциты_изменённые", 0, 1),
        bySex(u"Эпителий_плоский", 0, 3, 0, 5),
        both(u"Эпителий_переходный", 0, 1),
        both(u"Эпителий_почечный", 0, 0),
        both(u"Цилиндры_гиалиновые", 0, 1),
        both(u"Цилиндры_зернистые", 0, 0),
        both(u"Цилиндры_восковидные", 0, 0),
        both(u"Цилиндры_эритроцитарные", 0, 0),
        both(u"Цилиндры_лейкоцитарные", 0, 0),
        both(u"Слизь", 0, 1),
        both(u"Бактерии", 0, 1),
        both(u"Дрожжевые_грибы", 0, 0),
        both(u"Трихомонады", 0, 0),
        both(u"Кристаллы_оксалатов", 0, 1),
        both(u"Кристаллы_уратов", 0, 1),
        both(u"Кристаллы_фосфатов", 0, 1),
        both(u"Аморфные_соли", 0, 1),
        both(u"Кристаллы_цистина", 0, 0),
        both(u"Сперматозоиды", 0, 0),
        both(u"Альбумин_в_моче", 0, 20),
        bySex(u"Креатинин_в_моче", 3.5, 24.6, 2.5, 20),
        both(u"Альбумин-креатининовое_соотношение", 0, 3),
        both(u"Белок-креатининовое_соотношение", 0, 15),
    };
    return list;
}

// Densitometry (DXA): bone mineral density, content and area per vertebra, percentages of the young-adult (YA)
// and age-matched (AM) means, T- and Z-scores, hips and forearm.
const std::vector<Indicator>& denIndicators()
{
    // The names are put together from parts, so a lambda builds the list once, on the first call.
    // Five vertebral regions and two sides with seven indicators each, plus four single ones, make
    // 53 entries. With the key, name, date and sex the table has 57 columns, against a minimum of
    // 52 in schema.cpp.
    static const std::vector<Indicator> list = [] {
        std::vector<Indicator> l;
        // Does the work of both() for names composed at run time, since both() takes a UTF-16
        // literal.
        const auto add = [&l](const QString& name, double min, double max) { l.push_back({name, min, max, min, max}); };
        const QStringList vertebrae = {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                                       QStringLiteral("L4"), QStringLiteral("L1-L4")};
        for (const QString& v : vertebrae) {
            const QString p = QStringLiteral("Позв_") + v;
            add(p + QStringLiteral("_МПК"), 0.9, 1.3);
            // Content and area add up over the vertebrae, so the L1-L4 region needs wider limits
            // than a single vertebra: 45 to 80 against 10 to 20 for content. Density, percentages
            // and scores do not add up and share one range.
            add(p + QStringLiteral("_BMC"), v == QLatin1String("L1-L4") ? 45 : 10,
                v == QLatin1String("L1-L4") ? 80 : 20);
            add(p + QStringLiteral("_Площадь"), v == QLatin1String("L1-L4") ? 50 : 12,
                v == QLatin1String("L1-L4") ? 70 : 17);
            add(p + QStringLiteral("_YA_процент"), 85, 115);
            // The T-score names built here and for the hips must match schema::tScoreColumns()
            // letter for letter, because isTScoreColumn compares them exactly. A changed suffix
            // would leave the column in the table but no longer recognised as a T-score.
            add(p + QStringLiteral("_YA_Тпоказатель"), -1, 1);
            add(p + QStringLiteral("_AM_процент"), 85, 115);
            // The single vertebrae carry the age-matched score under the T name, as the densitometer reports it.
            add(p + (v == QLatin1String("L1-L4") ? QStringLiteral("_AM_Zпоказатель")
                                                 : QStringLiteral("_AM_Тпоказатель")),
                -1, 1);
        }
        for (const QString& side : {QStringLiteral("левая"), QStringLiteral("правая")}) {
            const QString neck = QStringLiteral("Шейка_бедра_") + side;
            const QString total = QStringLiteral("Итого_шейка_бедра_") + side;
            add(neck + QStringLiteral("_МПК"), 0.8, 1.2);
            add(neck + QStringLiteral("_YA_процент"), 85, 115);
            add(neck + QStringLiteral("_YA_Тпоказатель"), -1, 1);
            add(neck + QStringLiteral("_AM_Zпоказатель"), -1, 1);
            add(total + QStringLiteral("_МПК"), 0.85, 1.25);
            add(total + QStringLiteral("_YA_Тпоказатель"), -1, 1);
            add(total + QStringLiteral("_AM_Zпоказатель"), -1, 1);
        }
        add(QStringLiteral("Предплечье_МПК"), 0.6, 0.9);
        // Height and weight differ by sex, so they bypass add, which can only store one range for
        // both.
        l.push_back(bySex(u"Рост", 165, 190, 155, 175));
        l.push_back(bySex(u"Вес", 65, 95, 50, 80));
        add(QStringLiteral("ИМТ"), 18.5, 25);
        return l;
    }();
    return list;
}

QStringList namesOf(const std::vector<Indicator>& list)
{
    QStringList names;
    for (const Indicator& i : list)
        names << i.name;
    return names;
}

const QString kReal = QStringLiteral("REAL");
const QString kText = QStringLiteral("TEXT");
const QString kDate = QStringLiteral("DATETIME");
// In SQLite this form makes the key an alias of the row id, so an INSERT may leave it out and have
// a number assigned, as insertReferenceRows does. AUTOINCREMENT also keeps the numbers of deleted
// rows from being used again.
const QString kKey = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");

// Being noreturn, it lets callers end a branch with this call and needs no dummy value after it.
[[noreturn]] void unknownTable(const QString& table)
{
    throw StoreError(QStringLiteral("Таблица «%1» не входит в стандартную схему.").arg(table));
}

} // namespace

// Keeps the order of schema::tables(), which is also the order in which createTables makes the
// tables.
QStringList tableNames()
{
    QStringList names;
    for (const schema::TableSpec& t : schema::tables())
        names << t.name;
    return names;
}

bool isKnownTable(const QString& table)
{
    return tableNames().contains(table);
}

QStringList analysisTables()
{
    // The first three entries stand in the same order as those in referenceTables(), because the
    // two lookups between the lists work by position. Таб_Ден has no reference table and must stay
    // behind them.
    return {QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_ОАМ"), QStringLiteral("Таб_Ден")};
}

QStringList referenceTables()
{
    return {QStringLiteral("Таб_рефЗначБАК"), QStringLiteral("Таб_рефЗначОАК"), QStringLiteral("Таб_рефЗначОАМ")};
}

QString referenceTableOf(const QString& analysisTable)
{
    const qsizetype i = analysisTables().indexOf(analysisTable);
    // Таб_ОАК is at index 1 and gives Таб_рефЗначОАК. Таб_Ден is at index 3, past the end of the
    // three reference tables, so the upper bound turns it into an empty string, as for an unknown
    // name with index -1.
    return i >= 0 && i < 3 ? referenceTables().at(i) : QString();
}

QString analysisTableOf(const QString& referenceTable)
{
    const qsizetype i = referenceTables().indexOf(referenceTable);
    // No upper bound is needed here, since each index into the reference list also exists in the
    // longer analysis list.
    return i >= 0 ? analysisTables().at(i) : QString();
}

QStringList referenceRowLabels()
{
    // The order is tied to insertReferenceRows, which picks the limit for a row by its position in
    // this list and not by the label text.
    return {QStringLiteral("Мmin"), QStringLiteral("Мmax"), QStringLiteral("Жmin"), QStringLiteral("Жmax")};
}

// Accepts analysis tables only. For a reference table, translate the name with analysisTableOf
// first, otherwise this throws. The returned reference points to a static list and stays valid
// after the call.
const std::vector<Indicator>& indicatorRanges(const QString& analysisTable)
{
    if (analysisTable == QStringLiteral("Таб_БАК"))
        return bakIndicators();
    if (analysisTable == QStringLiteral("Таб_ОАК"))
        return oakIndicators();
    if (analysisTable == QStringLiteral("Таб_ОАМ"))
        return oamIndicators();
    if (analysisTable == QStringLiteral("Таб_Ден"))
        return denIndicators();
    throw StoreError(QStringLiteral("Таблица «%1» — не таблица анализов.").arg(analysisTable));
}

// A reference table gives the same names as its analysis table. A known table without indicators,
// such as Tab_Lek, gives an empty list, while an unknown one throws, so an empty result never
// hides a misspelt name.
QStringList indicators(const QString& table)
{
    if (analysisTables().contains(table))
        return namesOf(indicatorRanges(table));
    if (referenceTables().contains(table))
        return namesOf(indicatorRanges(analysisTableOf(table)));
    if (!isKnownTable(table))
        unknownTable(table);
    return {};
}

QList<Column> columns(const QString& table)
{
    // The key comes first in each table. In an analysis table three more columns follow, which
    // puts the first indicator at index 4, the value of schema::kFirstIndicatorColumn. A reference
    // table has only Пол in between, so its indicators start at index 2 and that constant does not
    // fit it.
    QList<Column> result = {{kKeyColumn, kKey}};
    if (analysisTables().contains(table)) {
        result << Column{QStringLiteral("Имя"), kText} << Column{QStringLiteral("Дата"), kDate}
               << Column{QStringLiteral("Пол"), kText};
        for (const QString& name : indicators(table))
            result << Column{name, kReal};
    } else if (referenceTables().contains(table)) {
        result << Column{QStringLiteral("Пол"), kText};
        for (const QString& name : indicators(table))
            result << Column{name, kReal};
    } else if (table == QStringLiteral("Таб_Напоминания")) {
        result << Column{QStringLiteral("Дата"), kDate} << Column{QStringLiteral("Имя"), kText}
               << Column{QStringLiteral("Что_сделать"), kText} << Column{QStringLiteral("Отметка_выполнения"), kText};
    } else if (table == QLatin1String("Tab_Lek")) {
        result << Column{QStringLiteral("Название"), kText} << Column{QStringLiteral("Описание"), kText}
               << Column{QStringLiteral("Дата"), kDate};
    } else if (table == QStringLiteral("Таб_ПоходыВрач")) {
        result << Column{QStringLiteral("Событие"), kText} << Column{QStringLiteral("Дата"), kDate};
    } else if (table == QStringLiteral("Таб_Новообразования")) {
        result << Column{QStringLiteral("Где"), kText} << Column{QStringLiteral("Размеры"), kText}
               << Column{QStringLiteral("Объём"), kReal} << Column{QStringLiteral("Дата"), kDate};
    } else {
        // Reached when a name is unknown, but also when a table is added to schema::tables()
        // without a branch above; createTables would then throw on it.
        unknownTable(table);
    }
    return result;
}

QStringList columnNames(const QString& table)
{
    QStringList names;
    for (const Column& c : columns(table))
        names << c.name;
    return names;
}

QString createTableSql(const QString& table)
{
    QStringList defs;
    for (const Column& c : columns(table))
        defs << quoteIdentifier(c.name) + QLatin1Char(' ') + c.sqlType;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), defs.join(QStringLiteral(", ")));
}

// The statements have no IF NOT EXISTS, so SQLite refuses them when a table of that name is
// already there. This is meant for a new database.
void createTables(Connection& connection)
{
    for (const QString& table : tableNames())
        connection.exec(createTableSql(table));
}

// Adds four rows to each reference table, one per label. Nothing checks for existing rows, so a
// second call would add a second set.
void insertReferenceRows(Connection& connection)
{
    for (const QString& refTable : referenceTables()) {
        const std::vector<Indicator>& list = indicatorRanges(analysisTableOf(refTable));
        QStringList names = {quoteIdentifier(QStringLiteral("Пол"))};
        for (const Indicator& i : list)
            names << quoteIdentifier(i.name);
        // One statement is prepared per table and reused for its four rows. The number of
        // placeholders is taken from the column names: for Таб_ОАК's reference table that is Пол
        // plus 39 indicators, so 40. The key is left out and assigned by SQLite.
        Statement st(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(quoteIdentifier(refTable), names.join(QLatin1Char(',')),
                                          QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        const QStringList labels = referenceRowLabels();
        for (int row = 0; row < labels.size(); ++row) {
            // SQLite does not accept new bindings on a statement that has been stepped until it is
            // reset, so this must come before the first bind of each row.
            st.reset();
            st.bind(1, labels.at(row));
            // Parameters count from 1 and the first holds the label, so the limits start at 2.
            // They are bound in the order of the same list that produced the column names, which
            // keeps each value under its own column.
            int p = 2;
            for (const Indicator& i : list) {
                const double v = row == 0 ? i.menMin : row == 1 ? i.menMax : row == 2 ? i.womenMin : i.womenMax;
                // A missing limit is bound as an empty QVariant instead of a number. For ПСА_общий
                // the two male rows get 0 and 4, and the two female rows get no value.
                st.bind(p++, std::isnan(v) ? QVariant() : QVariant(v));
            }
            st.step();
        }
    }
}

// The commit is reached only when both steps succeed, since an exception from either one skips it.
// The order matters because the reference rows need their tables to exist.
void createAll(Connection& connection)
{
    Transaction transaction(connection);
    createTables(connection);
    insertReferenceRows(connection);
    transaction.commit();
}

} // namespace velentor::store::standardschema
