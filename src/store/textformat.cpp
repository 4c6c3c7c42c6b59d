#include "textformat.h"

#include "dayserial.h"
#include "storeerror.h"

#include <cmath>

namespace velentor::store::textformat {

QLocale locale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString number(double value)
{
    return locale().toString(value, 'g', 15);
}

bool tryParseNumber(const QString& text, double* value)
{
    bool ok = false;
    const double v = locale().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v)) {
        *value = v;
        return true;
    }
    return false;
}

double parseNumber(const QString& text)
{
    double v = 0;
    if (!tryParseNumber(text, &v))
        throw StoreError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString dateText(double serial)
{
    if (std::isnan(serial))
        return {};
    const QDateTime dt = dayserial::toDateTime(serial);
    const QLocale l = locale();
    QString text = l.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time().msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return text;
}

double parseDate(const QString& text)
{
    const QLocale l = locale();
    const QString trimmed = text.trimmed();
    const QString dateFormat = l.dateFormat(QLocale::ShortFormat);
    const QStringList formats = {dateFormat, dateFormat + QStringLiteral(" HH:mm:ss"), dateFormat + QStringLiteral(" HH:mm"),
                                 QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-MM-dd HH:mm:ss")};
    for (const QString& f : formats) {
        const QDateTime dt = l.toDateTime(trimmed, f);
        if (dt.isValid())
            return dayserial::fromDateTime(dt);
        const QDate d = l.toDate(trimmed, f);
        if (d.isValid())
            return dayserial::fromDate(d);
    }
    throw StoreError(QStringLiteral("'%1' is not a valid date").arg(text));
}

} // namespace velentor::store::textformat
