/*
 * Tells whether a printed unit is the one an indicator is kept in, and by what factor to multiply
 * the value if not. Both the printed unit and the table's units go through the same normalisation
 * before they are compared, so the table may be written in readable spelling. The table is filled
 * once in the constructor and only read afterwards. An indicator missing from it is answered as if
 * the unit were its own, whereas a known indicator with a strange unit is answered as unknown.
 */
#include "unitconverter.h"

#include <QHash>
#include <QRegularExpression>

namespace velentor::labsheet {

QString normalUnit(const QString& unitText)
{
    QString u = unitText.trimmed().toLower();
    u.replace(QChar(u'ё'), QChar(u'е'));
    u.remove(QLatin1Char(' '));
    // Superscript digits and the typographic times sign.
    static const QString superscripts = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    for (qsizetype i = 0; i < u.size(); ++i) {
        const qsizetype at = superscripts.indexOf(u.at(i));
        if (at >= 0) {
            u.replace(i, 1, QChar(static_cast<char16_t>(u'0' + at)));
            // The caret goes in only after the digits 10: "10⁹/л" becomes "10^9/л", but "мкм³"
            // becomes "мкм3". Stepping i over the caret lets the second digit of "10¹²" see "^1"
            // before it, so it gets no caret of its own.
            if (i > 0 && u.at(i - 1).isDigit() && u.mid(i - 2, 2) == QStringLiteral("10"))
                u.insert(i++, QLatin1Char('^'));
        }
    }
    u.replace(QChar(u'×'), QLatin1Char('x')).replace(QChar(u'х'), QLatin1Char('x'));
    // The micro sign and the Greek letter mu look the same but are different characters; the
    // tables below use the Greek one.
    u.replace(QChar(u'µ'), QChar(u'μ'));
    // Takes "x10*9/л", "10e9/л" and "109/л", where the superscript was lost, to "10^9/л". It is
    // anchored at the start and must run after the times signs are made one.
    static const QRegularExpression power(QStringLiteral("^(?:x|\\*)?10(?:\\^|\\*|e|x)?(\\d{1,2})"));
    u.replace(power, QStringLiteral("10^\\1"));
    // Plain substring replacements applied in this order, each seeing the result of those before:
    // "mg/dl" becomes "мг/dl", then "мг/дл". "g/" must stay after "mg", "ng" and the like, or it
    // would turn "mg/" into a mix of alphabets that "mg" no longer matches.
    static const QList<std::pair<QString, QString>> latin = {
        {QStringLiteral("mmol"), QStringLiteral("ммоль")},  {QStringLiteral("μmol"), QStringLiteral("мкмоль")},
        {QStringLiteral("umol"), QStringLiteral("мкмоль")}, {QStringLiteral("nmol"), QStringLiteral("нмоль")},
        {QStringLiteral("pmol"), QStringLiteral("пмоль")},  {QStringLiteral("mg"), QStringLiteral("мг")},
        {QStringLiteral("μg"), QStringLiteral("мкг")},      {QStringLiteral("ug"), QStringLiteral("мкг")},
        {QStringLiteral("ng"), QStringLiteral("нг")},       {QStringLiteral("pg"), QStringLiteral("пг")},
        {QStringLiteral("fl"), QStringLiteral("фл")},       {QStringLiteral("dl"), QStringLiteral("дл")},
        {QStringLiteral("ml"), QStringLiteral("мл")},       {QStringLiteral("mm/h"), QStringLiteral("мм/ч")},
        {QStringLiteral("mm/hr"), QStringLiteral("мм/ч")},  {QStringLiteral("u/l"), QStringLiteral("ед/л")},
        {QStringLiteral("iu/l"), QStringLiteral("ед/л")},   {QStringLiteral("g/"), QStringLiteral("г/")},
        {QStringLiteral("/l"), QStringLiteral("/л")},
    };
    for (const auto& [from, to] : latin)
        u.replace(from, to);
    // A bare "g" has no slash, so the list above does not catch it.
    if (u == QStringLiteral("g"))
        u = QStringLiteral("г");
    u.replace(QStringLiteral("мм/час"), QStringLiteral("мм/ч"));
    // Compared as a whole, not replaced inside: "мме/л", another unit, must not become "мед/л".
    if (u == QStringLiteral("ме/л") || u == QStringLiteral("u/л"))
        u = QStringLiteral("ед/л");
    return u;
}

namespace {

struct Conversion
{
    QString unit; // normalised
    // Printed value times this gives the value in the indicator's own unit.
    double factor;
};

struct IndicatorUnit
{
    QString own; // as shown
    // When empty, only the own unit is accepted.
    QList<Conversion> others;
};

const QString kCellsE9 = QStringLiteral("10^9/л");
const QString kCellsE12 = QStringLiteral("10^12/л");

class StandInConverter : public UnitConverter
{
public:
    StandInConverter()
    {
        // Names must be spelled exactly as read() receives them, underscores and letter case
        // included, because the lookup is exact. A name added twice would keep only the later
        // entry.
        const auto add = [this](QStringList names, const QString& own, QList<Conversion> others = {}) {
            for (const QString& n : names)
                m_units.insert(n, {own, others});
        };
        // A litre is a million microlitres, so a thousand cells per microlitre are 10^9 per litre:
        // 5.63 тыс/мкл is 5.63 in 10^9/л, and the factor is 1.
        const QList<Conversion> perMicrolitreE9 = {{QStringLiteral("тыс/мкл"), 1},
                                                   {QStringLiteral("10^3/мкл"), 1},
                                                   {QStringLiteral("10^3/μл"), 1},
                                                   {QStringLiteral("/нл"), 1}};
        // blood count
        add({QStringLiteral("Гемоглобин")}, QStringLiteral("г/л"), {{QStringLiteral("г/дл"), 10}});
        add({QStringLiteral("MCHC")}, QStringLiteral("г/л"), {{QStringLiteral("г/дл"), 10}});
        add({QStringLiteral("Эритроциты")}, kCellsE12,
            {{QStringLiteral("млн/мкл"), 1}, {QStringLiteral("10^6/мкл"), 1}, {QStringLiteral("10^6/μл"), 1}});
        add({QStringLiteral("Гематокрит"), QStringLiteral("RDW-CV"), QStringLiteral("Ретикулоциты"),
             QStringLiteral("Тромбокрит"), QStringLiteral("P-LCR"), QStringLiteral("Нейтрофилы_палочкоядерные"),
             QStringLiteral("Нейтрофилы_сегментоядерные"), QStringLiteral("Нейтрофилы_процент"),
             QStringLiteral("Лимфоциты_процент"), QStringLiteral("Моноциты_процент"),
             QStringLiteral("Эозинофилы_процент"), QStringLiteral("Базофилы_процент"),
             QStringLiteral("Незрелые_гранулоциты_процент"), QStringLiteral("Насыщение_трансферрина"),
             QStringLiteral("Гликированный_гемоглобин"), QStringLiteral("Протромбин_по_Квику")},
            QStringLiteral("%"));
        add({QStringLiteral("MCV"), QStringLiteral("RDW-SD"), QStringLiteral("MPV")}, QStringLiteral("фл"),
            {{QStringLiteral("μм^3"), 1}, {QStringLiteral("мкм^3"), 1}, {QStringLiteral("мкм3"), 1}});
        add({QStringLiteral("MCH"), QStringLiteral("Гемоглобин_в_ретикулоцитах")}, QStringLiteral("пг"));
        add({QStringLiteral("Тромбоциты"), QStringLiteral("Лейкоциты"), QStringLiteral("Нейтрофилы_абс"),
             QStringLiteral("Лимфоциты_абс"), QStringLiteral("Моноциты_абс"), QStringLiteral("Эозинофилы_абс"),
             QStringLiteral("Базофилы_абс"), QStringLiteral("Незрелые_гранулоциты_абс")},
            kCellsE9, perMicrolitreE9);
        add({QStringLiteral("Ретикулоциты_абс")}, kCellsE12, {{QStringLiteral("млн/мкл"), 1}});
        add({QStringLiteral("СОЭ")}, QStringLiteral("мм/ч"));
        // biochemistry: the common ones and their mg/dl
        add({QStringLiteral("Глюкоза")}, QStringLiteral("ммоль/л"), {{QStringLiteral("мг/дл"), 1.0 / 18.016}});
        // The factor belongs to the substance, not to the unit: 200 мг/дл is about 5.17 ммоль/л
        // here, but about 2.26 with the triglycerides' factor below.
        add({QStringLiteral("Холестерин_общий"), QStringLiteral("Холестерин_ЛПВП"), QStringLiteral("Холестерин_ЛПНП"),
             QStringLiteral("Холестерин_ЛПОНП")},
            QStringLiteral("ммоль/л"), {{QStringLiteral("мг/дл"), 1.0 / 38.67}});
        add({QStringLiteral("Триглицериды")}, QStringLiteral("ммоль/л"), {{QStringLiteral("мг/дл"), 1.0 / 88.57}});
        add({QStringLiteral("Мочевина"), QStringLiteral("Калий"), QStringLiteral("Натрий"), QStringLiteral("Хлор"),
             QStringLiteral("Кальций_общий"), QStringLiteral("Кальций_ионизированный"), QStringLiteral("Магний"),
             QStringLiteral("Фосфор")},
            QStringLiteral("ммоль/л"), {{QStringLiteral("мэкв/л"), 1}});
        // Kept in micromoles, so the factor multiplies: 1.2 мг/дл becomes about 106 мкмоль/л.
        add({QStringLiteral("Креатинин")}, QStringLiteral("мкмоль/л"), {{QStringLiteral("мг/дл"), 88.42}});
        add({QStringLiteral("Мочевая_кислота")}, QStringLiteral("мкмоль/л"), {{QStringLiteral("мг/дл"), 59.48}});
        add({QStringLiteral("Билирубин_общий"), QStringLiteral("Билирубин_прямой"),
             QStringLiteral("Билирубин_непрямой")},
            QStringLiteral("мкмоль/л"), {{QStringLiteral("мг/дл"), 17.1}});
        add({QStringLiteral("Железо")}, QStringLiteral("мкмоль/л"), {{QStringLiteral("мкг/дл"), 0.179}});
        add({QStringLiteral("Белок_общий"), QStringLiteral("Альбумин"), QStringLiteral("Глобулины")},
            QStringLiteral("г/л"), {{QStringLiteral("г/дл"), 10}});
        // One microkatal is 60 units: 0.5 мккат/л becomes 30 Ед/л.
        add({QStringLiteral("АЛТ"), QStringLiteral("АСТ"), QStringLiteral("ГГТ"), QStringLiteral("Щелочная_фосфатаза"),
             QStringLiteral("ЛДГ"), QStringLiteral("Креатинкиназа"), QStringLiteral("Альфа-амилаза"),
             QStringLiteral("Липаза")},
            QStringLiteral("Ед/л"), {{QStringLiteral("мккат/л"), 60}});
        add({QStringLiteral("Ферритин")}, QStringLiteral("мкг/л"), {{QStringLiteral("нг/мл"), 1}});
        // Here the mass unit is the own one, so the conversion runs the other way: 75 нмоль/л
        // becomes about 30 нг/мл.
        add({QStringLiteral("Витамин_D")}, QStringLiteral("нг/мл"), {{QStringLiteral("нмоль/л"), 0.4006}});
        // No conversions are given, so a value printed in мг/дл is reported as Unknown.
        add({QStringLiteral("С-реактивный_белок")}, QStringLiteral("мг/л"));
        // "μIU/mL" leaves normalUnit as "μiu/мл", since only its "ml" has a Cyrillic replacement;
        // hence the mixed spellings here.
        add({QStringLiteral("ТТГ")}, QStringLiteral("мМЕ/л"),
            {{QStringLiteral("мкме/мл"), 1},
             {QStringLiteral("мме/л"), 1},
             {QStringLiteral("μме/мл"), 1},
             {QStringLiteral("μiu/мл"), 1},
             {QStringLiteral("мкiu/мл"), 1}});
    }

    UnitReading read(const QString& indicator, const QString& unitText) const override
    {
        UnitReading r;
        const auto it = m_units.constFind(indicator);
        // Both an indicator not in the table and a blank unit return the default reading, Own with
        // factor 1; ownUnit is filled only for a known indicator.
        if (it == m_units.cend() || unitText.trimmed().isEmpty()) {
            if (it != m_units.cend())
                r.ownUnit = it->own;
            return r;
        }
        r.ownUnit = it->own;
        const QString given = normalUnit(unitText);
        // The own unit is normalised at each comparison because the stored text keeps its display
        // form, such as "Ед/л", for ownUnit.
        if (given == normalUnit(it->own))
            return r;
        for (const Conversion& c : it->others)
            if (given == normalUnit(c.unit)) {
                // A factor of exactly 1 is only another spelling or an equal unit, so it counts as
                // Own and the value is taken as printed.
                r.state = c.factor == 1.0 ? UnitReading::State::Own : UnitReading::State::Converted;
                r.factor = c.factor;
                return r;
            }
        // The factor is still 1 here, so a caller must look at the state before using it.
        r.state = UnitReading::State::Unknown;
        return r;
    }

private:
    QHash<QString, IndicatorUnit> m_units;
};

} // namespace

std::unique_ptr<UnitConverter> makeUnitConverter()
{
    return std::make_unique<StandInConverter>();
}

} // namespace velentor::labsheet
