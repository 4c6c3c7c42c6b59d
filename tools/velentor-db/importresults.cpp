// velentor-db import-results: a laboratory's sheet (text, CSV or PDF) read through the same recogniser as the form,
// printed line by line, and written as one examination only when asked.
#include "commands.h"
#include "options.h"

#include "analysis/examination.h"
#include "analysis/examinationstore.h"
#include "labsheet/pdftext.h"
#include "labsheet/sheetreader.h"
#include "store/connection.h"
#include "store/storeerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace velentor::tools {

namespace {

using labsheet::KindSheetReader;
using labsheet::SheetRecognition;

// The sheet's text, or nothing after saying why.
std::optional<QString> sheetText(const QString& path)
{
    // Nothing is printed on success. On every failure the reason goes out here, so the caller only
    // has to return its exit code.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printErr(QFileInfo::exists(path)
                     ? QStringLiteral("Бланк «%1» не удалось прочитать: нет прав на чтение.").arg(path)
                     : QStringLiteral("Бланк «%1» не найден.").arg(path));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // The content decides, not the file name: the first 1024 bytes are enough to tell a PDF, and a
    // PDF named .txt still takes this branch.
    if (labsheet::looksLikePdf(bytes.left(1024))) {
        const labsheet::PdfText pdf = labsheet::readPdfText(bytes);
        if (!pdf.ok()) {
            printErr(labsheet::pdfProblemText(pdf.problem, path));
            return std::nullopt;
        }
        return pdf.text;
    }
    // Everything that is not a PDF comes here, so plain text and CSV share one path and are told
    // apart, if at all, by the recogniser.
    return labsheet::decodeSheetText(bytes);
}

QString oneLine(const QString& text)
{
    // A piece of the sheet may hold tabs or line breaks, which would break the one-entry-per-line
    // listing. "a", tab, "b", newline, "c" becomes "a  b / c".
    QString t = text;
    return t.replace(QLatin1Char('\t'), QStringLiteral("  ")).replace(QLatin1Char('\n'), QStringLiteral(" / ")).trimmed();
}

// "м" or "ж" however it was typed or stored ("Ж", " м "); empty for anything else.
QString sexLetter(const QString& text)
{
    // Trimming and lower-casing come first, so " Ж " reaches sexOf() as "ж". Callers use the empty
    // result as "not given or not readable".
    const analysis::Sex s = analysis::sexOf(text.trimmed().toLower());
    return s == analysis::Sex::Unknown ? QString()
           : s == analysis::Sex::Man   ? QStringLiteral("м")
                                       : QStringLiteral("ж");
}

// The person's sex as their latest examination of any laboratory kind gives it, the kind's own first; empty when
// none does.
QString latestSex(const store::Connection& connection, const QString& table, const QString& person, QString* from)
{
    QDate best;
    QString sex;
    // The kind's own table comes first so that it wins a tie on the date. It is also one of the
    // three fixed names when they match; its second turn finds the same date and is passed over.
    for (const QString& t : {table, QStringLiteral("Таб_ОАК"), QStringLiteral("Таб_БАК"), QStringLiteral("Таб_ОАМ")}) {
        if (!connection.hasTable(t))
            continue;
        const analysis::PersonExaminations known = analysis::readPersonExaminations(connection, t, person);
        const QString letter = sexLetter(known.latestSex);
        // An examination without a readable sex is skipped without moving best, so an older one
        // that has it can still answer. While best is invalid the first usable table is taken
        // whatever its date; after that only a strictly later date replaces it. With 01.03 in the
        // first table and 01.03 and 05.04 in the next two, the third one wins.
        if (!known.hasLatest || letter.isEmpty() || (best.isValid() && known.latestDate <= best))
            continue;
        // The date, the letter and *from change together, so *from always describes the
        // examination the returned letter came from. It is left as it was when the result is
        // empty.
        best = known.latestDate;
        sex = letter;
        *from = QStringLiteral("%1, %2").arg(t, analysis::dateText(best));
    }
    return sex;
}

} // namespace

// Works from the cheapest check to the only write: options, the sheet, the password, the database,
// the printed listing, then date and sex. Each step returns by itself on failure, so whatever
// stands below may rely on everything above. Wrong options end through usageError(), later
// problems with kExitFailure.
int commandImportResults(const QStringList& args)
{
    QString error;
    // The two names at the end make parseOptions() insist on exactly two positional arguments,
    // which is why at(0) and at(1) below need no check. The false marks --write as a flag, so it
    // does not swallow the argument after it.
    const auto parsed = parseOptions(args,
                                     {{QStringLiteral("--person"), {}},
                                      {QStringLiteral("--kind"), {}},
                                      {QStringLiteral("--date"), {}},
                                      {QStringLiteral("--sex"), {}},
                                      {QStringLiteral("--write"), {}, false}},
                                     {QStringLiteral("ФАЙЛ"), QStringLiteral("БЛАНК")}, &error);
    if (!parsed)
        return usageError(error);
    const QString file = parsed->positional.at(0);
    const QString sheet = parsed->positional.at(1);
    const QString person = parsed->value(QStringLiteral("--person"));
    // Trimming serves only this test. The name goes on exactly as typed, because it is compared
    // exactly with the stored ones.
    if (person.trimmed().isEmpty())
        return usageError(QStringLiteral("Укажите, чьё это обследование: --person ИМЯ."));
    // value() is empty when the option is absent, so one test of the result covers both a missing
    // and an unknown kind; has() then picks the message.
    const QString kind = KindSheetReader::kindName(parsed->value(QStringLiteral("--kind")));
    if (kind.isEmpty())
        return usageError(parsed->has(QStringLiteral("--kind"))
                              ? QStringLiteral("Вид анализа «%1» неизвестен: укажите БАК, ОАК или ОАМ.")
                                    .arg(parsed->value(QStringLiteral("--kind")))
                              : QStringLiteral("Укажите вид анализа: --kind БАК, ОАК или ОАМ."));
    // Stays invalid without --date, and that is how the steps below know whether a date was given.
    QDate givenDate;
    if (parsed->has(QStringLiteral("--date"))) {
        const analysis::DateReading d =
            analysis::readExaminationDate(parsed->value(QStringLiteral("--date")), QDate::currentDate());
        if (d.state != analysis::DateReading::State::Ok)
            return usageError(
                QStringLiteral("Дата «%1» не подходит: %2")
                    .arg(parsed->value(QStringLiteral("--date")), d.message.section(QLatin1Char('\r'), 0, 0)));
        givenDate = d.date;
    }
    const QString givenSex = sexLetter(parsed->value(QStringLiteral("--sex")));
    // An empty letter alone could also mean that --sex was left out, so has() is needed to refuse
    // only a value that was typed and not understood.
    if (parsed->has(QStringLiteral("--sex")) && givenSex.isEmpty())
        return usageError(
            QStringLiteral("Пол «%1» не подходит: укажите м или ж.").arg(parsed->value(QStringLiteral("--sex"))));
    const bool write = parsed->has(QStringLiteral("--write"));

    // Read before the password is asked for, so a mistyped sheet path fails without a prompt.
    const std::optional<QString> text = sheetText(sheet);
    if (!text)
        return kExitFailure;
    const auto password = passwordOfExisting(file);
    if (!password)
        return kExitFailure;
    try {
        store::Connection connection;
        connection.open(file, *password);
        const KindSheetReader reader(connection, kind);
        // Must come before the recognition and the column list below, which both belong to this
        // table.
        if (!connection.hasTable(reader.table())) {
            printErr(QStringLiteral("В базе данных «%1» нет таблицы %2.").arg(file, reader.table()));
            return kExitFailure;
        }
        const SheetRecognition r = reader.read(*text);
        // The whole sheet is refused, even if some of its lines would fit the kind that was asked
        // for.
        if (r.isOtherKind()) {
            printErr(QStringLiteral("Бланк «%1» похож на анализ «%2», а указан вид «%3»: ничего не записано.")
                         .arg(sheet, r.otherKind, kind));
            return kExitFailure;
        }

        // Each value as the form would take it into its column.
        QHash<QString, analysis::IndicatorColumn> columns;
        // Keyed by name because each recognised value below names its indicator and needs that
        // column's own rules.
        for (const analysis::IndicatorColumn& c : analysis::indicatorColumns(connection, reader.table()))
            columns.insert(c.name, c);
        analysis::Examination examination{reader.table(), person, {}, {}, {}};
        QStringList recognised;
        QList<std::pair<int, QString>> left; // by line
        for (const labsheet::RecognisedValue& v : r.values) {
            // The number is turned into the form's text and read back against the column, so a
            // value the column does not accept is refused here and not at the write. A refused
            // value joins the lines left over, with its reason, and the rest of the sheet goes on.
            const analysis::ValueReading reading =
                analysis::readValue(columns.value(v.indicator), labsheet::formText(v.value));
            if (reading.state != analysis::ValueReading::State::Value) {
                left.append(
                    {v.line,
                     QStringLiteral("  строка %1: «%2» — %3").arg(v.line).arg(oneLine(v.text), reading.problem)});
                continue;
            }
            examination.values.append({v.indicator, reading.value});
            QStringList notes;
            // For a converted value the note keeps the figure and unit as the sheet had them, so
            // that the conversion can be checked by eye; otherwise the unit alone is enough.
            if (v.converted)
                notes << QStringLiteral("на бланке %1 %2").arg(v.valueText, v.unit);
            else if (!v.unit.isEmpty())
                notes << v.unit;
            if (!v.range.isEmpty())
                notes << QStringLiteral("норма на бланке %1").arg(v.range);
            if (!v.flag.isEmpty())
                notes << QStringLiteral("отметка %1").arg(v.flag);
            // The line number fills %1 first, then one call fills the other four together, so a
            // "%2" inside the sheet's text is not taken for a placeholder. With unit "г/л", range
            // "120-140" and flag "H" the tail is " (г/л; норма на бланке 120-140; отметка H)".
            recognised << QStringLiteral("  строка %1: %2 = %3%4%5")
                              .arg(v.line)
                              .arg(v.indicator, labsheet::formText(v.value),
                                   v.converted && !v.ownUnit.isEmpty() ? QLatin1Char(' ') + v.ownUnit : QString(),
                                   notes.isEmpty() ? QString()
                                                   : QStringLiteral(" (%1)").arg(notes.join(QStringLiteral("; "))));
        }
        for (const labsheet::LeftLine& l : r.left)
            left.append(
                {l.line,
                 QStringLiteral("  строка %1: «%2» — %3").arg(l.line).arg(oneLine(l.text), labsheet::reasonText(l))});
        // Two sources were appended one after the other, so sorting by line restores the order of
        // the sheet. Being stable, it keeps a refused value ahead of a left line with the same
        // number.
        std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

        QStringList out;
        out << QStringLiteral("Бланк: %1 (анализ «%2»)").arg(sheet, kind);
        if (r.date.isValid())
            out << QStringLiteral("Дата на бланке: %1").arg(analysis::dateText(r.date));
        if (!r.person.isEmpty())
            out << QStringLiteral("Пациент на бланке: %1").arg(r.person);
        // Streaming a whole list appends its entries one by one, so each recognised value gets its
        // own line under the count.
        out << QStringLiteral("Распознано значений: %1").arg(recognised.size()) << recognised;
        out << QStringLiteral("Не распознано строк: %1").arg(left.size());
        for (const auto& [line, said] : left)
            out << said;
        // Printed before any of the refusals below, so the user sees what was recognised even when
        // the command then fails.
        printOut(out.join(QLatin1Char('\n')));

        if (examination.values.isEmpty()) {
            printErr(QStringLiteral("На бланке «%1» не найдено ни одного значения анализа «%2»: ничего не записано.")
                         .arg(sheet, kind));
            return kExitFailure;
        }
        // A different name is only a warning: the examination still goes to the person given by
        // --person. A sheet without a name gives no warning.
        if (!r.person.isEmpty() && labsheet::matchPerson(r.person, {person}).isEmpty())
            printOut(QStringLiteral("Внимание: на бланке указан пациент «%1», а обследование — для «%2».")
                         .arg(r.person, person));
        // --date wins over the sheet's date; when both exist and differ, the next lines say so and
        // go on.
        examination.date = givenDate.isValid() ? givenDate : r.date;
        if (givenDate.isValid() && r.date.isValid() && givenDate != r.date)
            printOut(QStringLiteral("Внимание: на бланке дата %1, записывается дата %2 (из --date).")
                         .arg(analysis::dateText(r.date), analysis::dateText(givenDate)));
        if (!examination.date.isValid()) {
            printErr(QStringLiteral("Дата не найдена на бланке: укажите её, --date ДД.ММ.ГГГГ."));
            return kExitFailure;
        }
        // The sheet's date has not been checked yet, so it is passed as text through the same
        // reader that checked --date. A given date simply passes a second time.
        const analysis::DateReading dateCheck =
            analysis::readExaminationDate(analysis::dateText(examination.date), QDate::currentDate());
        if (dateCheck.state != analysis::DateReading::State::Ok) {
            printErr(
                QStringLiteral("Дата %1 с бланка не подходит: %2 Укажите дату: --date ДД.ММ.ГГГГ.")
                    .arg(analysis::dateText(examination.date), dateCheck.message.section(QLatin1Char('\r'), 0, 0)));
            return kExitFailure;
        }
        QString sexFrom;
        // The database is searched only without --sex. With it sexFrom stays empty, and the
        // summary below then leaves out where the sex came from.
        examination.sex = givenSex.isEmpty() ? latestSex(connection, reader.table(), person, &sexFrom) : givenSex;
        if (examination.sex.isEmpty()) {
            printErr(QStringLiteral("У «%1» нет обследования, по которому известен пол: укажите его, --sex м или ж. "
                                    "Имя сравнивается точно.")
                         .arg(person));
            return kExitFailure;
        }
        printOut(QStringLiteral("Обследование: %1, %2, пол %3%4")
                     .arg(person, analysis::dateText(examination.date), examination.sex,
                          sexFrom.isEmpty() ? QString() : QStringLiteral(" (по обследованию %1)").arg(sexFrom)));
        // A run without --write ends here with success, after the same date and sex checks as a
        // real one. The search for an existing examination comes later and belongs to writing
        // only.
        if (!write) {
            printOut(QStringLiteral("Ничего не записано: чтобы записать обследование, добавьте --write."));
            return kExitOk;
        }
        const analysis::PersonExaminations known = analysis::readPersonExaminations(connection, reader.table(), person);
        // Has to stand before the write: an examination already there is neither replaced nor
        // merged with the new values.
        if (analysis::findExisting(connection, examination, known)) {
            printErr(QStringLiteral("У «%1» уже есть обследование «%2» за %3: ничего не записано. Дополнить его можно "
                                    "в форме программы.")
                         .arg(person, kind, analysis::dateText(examination.date)));
            return kExitFailure;
        }
        analysis::writeNewExamination(connection, examination);
        printOut(QStringLiteral("Записано: обследование «%1» «%2» за %3, значений: %4.")
                     .arg(kind, person, analysis::dateText(examination.date))
                     .arg(examination.values.size()));
        return kExitOk;
    } catch (const store::StoreError& e) {
        // The store's reason is preferred when it has one; the general message is the fallback.
        printErr(QStringLiteral("Обследование не записано: %1").arg(e.reason().isEmpty() ? e.message() : e.reason()));
    }
    // Reached only from the catch above, since every path inside the try returns by itself.
    return kExitFailure;
}

} // namespace velentor::tools
