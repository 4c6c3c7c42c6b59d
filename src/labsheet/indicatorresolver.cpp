/*
 * Finds which indicator of a kind a printed name means by looking up normalised forms of it in
 * four hash tables. The constructor fills the tables once from the kind's names and the synonym
 * list, and nothing changes them afterwards. resolve tries them from the strictest match to the
 * loosest, then repeats the search for the text as the other keyboard layout would give it. Keys
 * for filling and for looking up must come from the same textnorm functions, or nothing would
 * match.
 */
#include "indicatorresolver.h"

#include "textnorm.h"

#include <QHash>
#include <QSet>

namespace velentor::labsheet {

namespace {

// The wording goes through nameKey before use, so it need not be written in key form. The
// indicator is compared with the kind's names as it stands: a spelling that differs by one
// character makes the entry drop out without an error.
struct Synonym
{
    const char16_t* name;
    const char16_t* indicator;
};

// The short names, Latin names and other wordings laboratories print for the standard indicators. A name listed
// twice tries its indicators in order: the first the kind has wins ("Лейкоциты" is the urinalysis' count per field
// only where the kind has no plain "Лейкоциты").
const Synonym kSynonyms[] = {
    // blood count
    {u"hgb", u"Гемоглобин"},
    {u"hb", u"Гемоглобин"},
    {u"hemoglobin", u"Гемоглобин"},
    {u"haemoglobin", u"Гемоглобин"},
    {u"rbc", u"Эритроциты"},
    {u"erythrocytes", u"Эритроциты"},
    {u"red blood cells", u"Эритроциты"},
    {u"hct", u"Гематокрит"},
    {u"ht", u"Гематокрит"},
    {u"hematocrit", u"Гематокрит"},
    {u"средний объем эритроцита", u"MCV"},
    {u"средний объем эритроцитов", u"MCV"},
    {u"среднее содержание гемоглобина в эритроците", u"MCH"},
    {u"средняя концентрация гемоглобина в эритроците", u"MCHC"},
    {u"средняя концентрация гемоглобина в эритроцитах", u"MCHC"},
    {u"rdw", u"RDW-CV"},
    {u"ширина распределения эритроцитов", u"RDW-CV"},
    {u"ширина распределения эритроцитов по объему", u"RDW-CV"},
    {u"ret", u"Ретикулоциты"},
    {u"ret%", u"Ретикулоциты"},
    {u"plt", u"Тромбоциты"},
    {u"platelets", u"Тромбоциты"},
    {u"средний объем тромбоцита", u"MPV"},
    {u"средний объем тромбоцитов", u"MPV"},
    {u"ширина распределения тромбоцитов", u"PDW"},
    {u"ширина распределения тромбоцитов по объему", u"PDW"},
    {u"pct", u"Тромбокрит"},
    {u"plcr", u"P-LCR"},
    {u"коэффициент больших тромбоцитов", u"P-LCR"},
    {u"wbc", u"Лейкоциты"},
    {u"leukocytes", u"Лейкоциты"},
    {u"white blood cells", u"Лейкоциты"},
    {u"палочкоядерные", u"Нейтрофилы_палочкоядерные"},
    {u"палочкоядерные нейтрофилы", u"Нейтрофилы_палочкоядерные"},
    {u"сегментоядерные", u"Нейтрофилы_сегментоядерные"},
    {u"сегментоядерные нейтрофилы", u"Нейтрофилы_сегментоядерные"},
    {u"neu%", u"Нейтрофилы_процент"},
    {u"neut%", u"Нейтрофилы_процент"},
    {u"ne%", u"Нейтрофилы_процент"},
    {u"neu#", u"Нейтрофилы_абс"},
    {u"neut#", u"Нейтрофилы_абс"},
    {u"ne#", u"Нейтрофилы_абс"},
    {u"lym%", u"Лимфоциты_процент"},
    {u"lymph%", u"Лимфоциты_процент"},
    {u"ly%", u"Лимфоциты_процент"},
    {u"lym#", u"Лимфоциты_абс"},
    {u"lymph#", u"Лимфоциты_абс"},
    {u"ly#", u"Лимфоциты_абс"},
    {u"mon%", u"Моноциты_процент"},
    {u"mono%", u"Моноциты_процент"},
    {u"mo%", u"Моноциты_процент"},
    {u"mon#", u"Моноциты_абс"},
    {u"mono#", u"Моноциты_абс"},
    {u"mo#", u"Моноциты_абс"},
    {u"eos%", u"Эозинофилы_процент"},
    {u"eo%", u"Эозинофилы_процент"},
    {u"eos#", u"Эозинофилы_абс"},
    {u"eo#", u"Эозинофилы_абс"},
    {u"bas%", u"Базофилы_процент"},
    {u"baso%", u"Базофилы_процент"},
    {u"ba%", u"Базофилы_процент"},
    {u"bas#", u"Базофилы_абс"},
    {u"baso#", u"Базофилы_абс"},
    {u"ba#", u"Базофилы_абс"},
    {u"ig%", u"Незрелые_гранулоциты_процент"},
    {u"ig#", u"Незрелые_гранулоциты_абс"},
    {u"esr", u"СОЭ"},
    {u"скорость оседания эритроцитов", u"СОЭ"},
    {u"соэ по вестергрену", u"СОЭ"},
    {u"соэ по панченкову", u"СОЭ"},
    {u"роэ", u"СОЭ"},
    {u"цп", u"Цветовой_показатель"},
    {u"индекс атерогенности", u"Коэффициент_атерогенности"},
    // biochemistry
    {u"glu", u"Глюкоза"},
    {u"glucose", u"Глюкоза"},
    {u"глюкоза в крови", u"Глюкоза"},
    {u"hba1c", u"Гликированный_гемоглобин"},
    {u"гликозилированный гемоглобин", u"Гликированный_гемоглобин"},
    {u"холестерин", u"Холестерин_общий"},
    {u"chol", u"Холестерин_общий"},
    {u"cholesterol", u"Холестерин_общий"},
    {u"hdl", u"Холестерин_ЛПВП"},
    {u"лпвп", u"Холестерин_ЛПВП"},
    {u"холестерин лпвп", u"Холестерин_ЛПВП"},
    {u"ldl", u"Холестерин_ЛПНП"},
    {u"лпнп", u"Холестерин_ЛПНП"},
    {u"лпонп", u"Холестерин_ЛПОНП"},
    {u"tg", u"Триглицериды"},
    {u"triglycerides", u"Триглицериды"},
    {u"total protein", u"Белок_общий"},
    {u"alb", u"Альбумин"},
    {u"albumin", u"Альбумин"},
    {u"urea", u"Мочевина"},
    {u"crea", u"Креатинин"},
    {u"creatinine", u"Креатинин"},
    {u"ua", u"Мочевая_кислота"},
    {u"uric acid", u"Мочевая_кислота"},
    {u"билирубин", u"Билирубин_общий"},
    {u"tbil", u"Билирубин_общий"},
    {u"dbil", u"Билирубин_прямой"},
    {u"билирубин связанный", u"Билирубин_прямой"},
    {u"билирубин свободный", u"Билирубин_непрямой"},
    {u"alt", u"АЛТ"},
    {u"алат", u"АЛТ"},
    {u"аланинаминотрансфераза", u"АЛТ"},
    {u"ast", u"АСТ"},
    {u"асат", u"АСТ"},
    {u"аспартатаминотрансфераза", u"АСТ"},
    {u"ggt", u"ГГТ"},
    {u"ггтп", u"ГГТ"},
    {u"гамма гт", u"ГГТ"},
    {u"гамма глутамилтрансфераза", u"ГГТ"},
    {u"гамма глутамилтранспептидаза", u"ГГТ"},
    {u"alp", u"Щелочная_фосфатаза"},
    {u"щф", u"Щелочная_фосфатаза"},
    {u"ldh", u"ЛДГ"},
    {u"лактатдегидрогеназа", u"ЛДГ"},
    {u"ck", u"Креатинкиназа"},
    {u"кфк", u"Креатинкиназа"},
    {u"амилаза", u"Альфа-амилаза"},
    {u"amylase", u"Альфа-амилаза"},
    {u"lipase", u"Липаза"},
    {u"k", u"Калий"},
    {u"k+", u"Калий"},
    {u"na", u"Натрий"},
    {u"na+", u"Натрий"},
    {u"cl", u"Хлор"},
    {u"хлориды", u"Хлор"},
    {u"cl-", u"Хлор"},
    {u"кальций", u"Кальций_общий"},
    {u"ca", u"Кальций_общий"},
    {u"mg", u"Магний"},
    {u"фосфор неорганический", u"Фосфор"},
    {u"железо сывороточное", u"Железо"},
    {u"fe", u"Железо"},
    {u"ferritin", u"Ферритин"},
    {u"общая железосвязывающая способность сыворотки", u"ОЖСС"},
    {u"витамин b12 цианокобаламин", u"Витамин_B12"},
    {u"цианокобаламин", u"Витамин_B12"},
    {u"25 oh витамин d", u"Витамин_D"},
    {u"витамин d 25 oh", u"Витамин_D"},
    {u"25 он витамин d", u"Витамин_D"},
    {u"срб", u"С-реактивный_белок"},
    {u"crp", u"С-реактивный_белок"},
    {u"c реактивный белок", u"С-реактивный_белок"},
    {u"тиреотропный гормон", u"ТТГ"},
    {u"tsh", u"ТТГ"},
    {u"ft4", u"Т4_свободный"},
    {u"ft3", u"Т3_свободный"},
    {u"тироксин свободный", u"Т4_свободный"},
    {u"трийодтиронин свободный", u"Т3_свободный"},
    {u"ат тпо", u"Антитела_к_ТПО"},
    {u"ат тг", u"Антитела_к_ТГ"},
    {u"мно", u"МНО"},
    {u"inr", u"МНО"},
    {u"протромбин по квику", u"Протромбин_по_Квику"},
    // urinalysis
    {u"количество", u"Количество_мл"},
    {u"объем", u"Количество_мл"},
    {u"относительная плотность", u"Удельный_вес"},
    {u"плотность", u"Удельный_вес"},
    {u"sg", u"Удельный_вес"},
    {u"реакция", u"pH"},
    {u"реакция ph", u"pH"},
    {u"ph", u"pH"},
    {u"белок в моче", u"Белок"},
    {u"pro", u"Белок"},
    {u"глюкоза в моче", u"Глюкоза"},
    {u"кетоны", u"Кетоновые_тела"},
    {u"ket", u"Кетоновые_тела"},
    {u"кетоновые тела", u"Кетоновые_тела"},
    {u"bil", u"Билирубин"},
    {u"ubg", u"Уробилиноген"},
    {u"nit", u"Нитриты"},
    {u"лейкоциты", u"Лейкоциты_в_поле_зрения"},
    {u"эритроциты", u"Эритроциты_в_поле_зрения"},
    {u"эпителий плоский", u"Эпителий_плоский"},
    {u"слизь", u"Слизь"},
    {u"бактерии", u"Бактерии"},
};

class StandInResolver : public IndicatorResolver
{
public:
    // The kind's own names must go in before the synonyms, because the second loop consults
    // m_exact and m_skeleton to let a name win over a synonym.
    explicit StandInResolver(const QStringList& indicators) : m_indicators(indicators)
    {
        using namespace textnorm;
        for (const QString& name : indicators) {
            const QString key = nameKey(name);
            // insert replaces the value of an existing key, so where two names share a key in one
            // of these tables, the later one in the list answers for it.
            m_exact.insert(key, name);
            // Lets "Общий белок" find "Белок_общий", as both give the same key once their words
            // are sorted. Synonyms are not entered here.
            m_sorted.insert(sortedKey(key), name);
            m_skeleton.insert(skeleton(key), name);
        }
        const QSet<QString> present(indicators.cbegin(), indicators.cend());
        for (const Synonym& s : kSynonyms) {
            const QString target = QString::fromUtf16(s.indicator);
            const QString key = nameKey(QString::fromUtf16(s.name));
            // An entry is used when the kind has its indicator and its key is still free. With the
            // urinalysis names "wbc" is skipped, as there is no plain "Лейкоциты", while
            // "лейкоциты" leads to "Лейкоциты_в_поле_зрения"; with the blood count names that
            // second entry is skipped, because m_exact already holds its key.
            if (present.contains(target) && !m_synonyms.contains(key) && !m_exact.contains(key)) {
                m_synonyms.insert(key, target);
                // Without this test insert would replace the entry of a name, or of an earlier
                // synonym, that has the same skeleton.
                if (!m_skeleton.contains(skeleton(key)))
                    m_skeleton.insert(skeleton(key), target);
            }
        }
    }

    // The text as given goes through all four tables before the layout is switched, so a real
    // Latin name is not overruled by its switched reading. "ktqrjwbns" finds nothing at first,
    // then becomes "лейкоциты" and matches.
    std::optional<QString> resolve(const QString& text) const override
    {
        if (auto found = resolveKey(textnorm::nameKey(text)))
            return found;
        // Typed in the other keyboard layout.
        return resolveKey(textnorm::nameKey(textnorm::otherLayout(text)));
    }

    // The reference points into this object and lasts no longer than the resolver does.
    const QStringList& indicators() const override { return m_indicators; }

private:
    // Expects a key made by nameKey, since the sorted and skeleton forms are derived from it here
    // just as the constructor derived them.
    std::optional<QString> resolveKey(const QString& key) const
    {
        using namespace textnorm;
        // Text that normalises to nothing names no indicator, so it stops before the tables.
        if (key.isEmpty())
            return std::nullopt;
        // The constructor keeps the keys of these two tables apart, so their order does not affect
        // the answer.
        for (const QHash<QString, QString>* table : {&m_exact, &m_synonyms})
            if (auto it = table->constFind(key); it != table->cend())
                return *it;
        if (auto it = m_sorted.constFind(sortedKey(key)); it != m_sorted.cend())
            return *it;
        // Last because it is the loosest: names whose letters differ but look alike share a key
        // here, so the closer matches have to be ruled out first.
        if (auto it = m_skeleton.constFind(skeleton(key)); it != m_skeleton.cend())
            return *it;
        return std::nullopt;
    }

    // Kept beside the hashes because they do not preserve the table's order, which indicators()
    // promises.
    QStringList m_indicators;
    QHash<QString, QString> m_exact;
    QHash<QString, QString> m_sorted;
    QHash<QString, QString> m_skeleton; // names, then synonyms, with look-alike letters made one
    // Holds no key that m_exact has, and no entry for an indicator the kind lacks.
    QHash<QString, QString> m_synonyms;
};

} // namespace

// The resolver works on its own copy of the list, so later changes to the caller's are not seen. A
// call normalises the whole synonym list again, so build one resolver per kind and reuse it for
// many names.
std::unique_ptr<IndicatorResolver> makeIndicatorResolver(const QStringList& indicators)
{
    return std::make_unique<StandInResolver>(indicators);
}

} // namespace velentor::labsheet
