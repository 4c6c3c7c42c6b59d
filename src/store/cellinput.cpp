/*
 * Turns what a user typed for one column into a value to store, a question to ask or a refusal.
 * Blank text is settled first, the same way for each type; after that the column's type decides
 * how the text is parsed. An unlikely date is still returned with its value, so the caller can
 * store it once the user agrees.
 */
#include "cellinput.h"

#include "dayserial.h"
#include "storeerror.h"
#include "textformat.h"

#include <cmath>

namespace velentor::store::cellinput {

namespace {

// Integers a double holds exactly; an integer column takes no more.
constexpr double kLargestWhole = 9007199254740992.0;

QString dateExample(const QDate& today)
{
    return today.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

DateOddity dateOddity(const QDate& day, const QDate& today)
{
    // Both limits are themselves accepted: 01.01.1900 passes, and with today at 10.05.2024 so does
    // 10.05.2025, while 11.05.2025 is asked about. An invalid today switches the second check off.
    if (day < QDate(1900, 1, 1))
        return DateOddity::Before1900;
    if (today.isValid() && day > today.addYears(1))
        return DateOddity::OverAYearAhead;
    return DateOddity::None;
}

Reading read(const QString& column, FieldType type, const QString& typed, const QDate& today, bool required)
{
    Reading r;
    const QString text = typed.trimmed();
    // needs: what the column takes, as "нужно число, например 5,5".
    const auto refuse = [&](const QString& needs) {
        // Clears the value so that a refused reading carries nothing that could be stored.
        r.state = Reading::State::Refused;
        r.value.clear();
        r.message = text.isEmpty() ? QStringLiteral("«%1»: здесь %2.").arg(column, needs)
                                   : QStringLiteral("«%1»: здесь %2 (введено: «%3»).").arg(column, needs, text);
        return r;
    };
    const bool date = type == FieldType::Date;
    // Blanks alone count as empty for text columns too. The untouched result then means that the
    // value is cleared.
    if (text.isEmpty()) {
        if (!required)
            return r;
        return refuse(
            date ? QStringLiteral("нужна дата: без неё запись не сохраняется; например %1").arg(dateExample(today))
                 : QStringLiteral("нужно значение: без него запись не сохраняется"));
    }
    switch (type) {
    case FieldType::Text:
    case FieldType::Other:
        r.state = Reading::State::Value;
        // Stores the text as typed, not the trimmed copy, so blanks around it are kept.
        r.value = typed;
        return r;
    case FieldType::Date: {
        double serial = 0;
        try {
            serial = textformat::parseDate(text);
        } catch (const StoreError&) {
            return refuse(QStringLiteral("нужна дата в виде дд.мм.гггг, например %1").arg(dateExample(today)));
        }
        r.state = Reading::State::Value;
        r.value = serial;
        const DateOddity oddity = dateOddity(dayserial::toDateTime(serial).date(), today);
        if (oddity == DateOddity::Before1900)
            r.message = QStringLiteral("«%1»: дата %2 — раньше 1900 года.\rОставить эту дату?").arg(column, text);
        else if (oddity == DateOddity::OverAYearAhead)
            r.message = QStringLiteral("«%1»: дата %2 — больше чем через год после сегодняшнего дня (%3).\r"
                                       "Оставить эту дату?")
                            .arg(column, text, dateExample(today));
        // A message exists here only for an odd date; the serial stays in the value beside the
        // question.
        if (!r.message.isEmpty())
            r.state = Reading::State::Unusual;
        return r;
    }
    case FieldType::Integer: {
        double v = 0;
        // The parse comes first because the other two tests read v. 5.5 is refused since its floor
        // is 5.
        if (!textformat::tryParseNumber(text, &v) || v != std::floor(v) || std::fabs(v) > kLargestWhole)
            return refuse(QStringLiteral("нужно целое число, например 250"));
        r.state = Reading::State::Value;
        r.value = v;
        return r;
    }
    case FieldType::Float:
        // The other cases return, so the code below the switch serves decimal numbers.
        break;
    }
    double v = 0;
    if (!textformat::tryParseNumber(text, &v))
        return refuse(QStringLiteral("нужно число, например 5,5 или 5.5"));
    r.state = Reading::State::Value;
    r.value = v;
    return r;
}

} // namespace velentor::store::cellinput
