// The journal handlers: reminders pass, medications, doctor visits, neoplasms.
#include "tform_glavn.h"

#include "guard.h"
#include "journals/journals.h"
#include "journals/journaltext.h"
#include "store/query.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace velentor::app {

// Moves what the user typed on the journal pages into the journal tables, searches those tables
// and refreshes the reminders memo. An entry handler checks its required field, passes enterRow a
// callback that fills the new row's fields, then has the tables laid out again. The search
// handlers work on the same queries as the entry handlers. A refused empty field shows a message
// and leaves through abortSilently(), so nothing below that call runs.
void TForm_Glavn::RemindersPass()
{
    // The clock goes in as a callback, so the pass can read the current time whenever it needs it,
    // while startMoment stays the one fixed value.
    journals::remindersPass(
        *Query_Напоминаний, startMoment, [this] { return now(); }, dialogs(), *MemoНапоминания);
    // The list is read from its first reminder, the earliest.
    MemoНапоминания->moveCursor(QTextCursor::Start);
}

// ---- medications

void TForm_Glavn::ButtonВвестиClick()
{
    const QString name = EditНазвание->text();
    if (name.isEmpty()) {
        dialogs().information(QStringLiteral("Поле Название пусто."));
        // Leaves by throwing SilentAbort, which is why no return follows; the user has already
        // been told the reason.
        abortSilently();
    }
    const QString description = journals::storedLines(MemoОписание->toPlainText());
    // Only the name is required: an empty description is stored as it is. The callback captures
    // both strings by reference, so it is good only for the length of this call.
    journals::enterRow(
        *QueryЛек,
        [&](store::Query& q) {
            q.fieldByName(QStringLiteral("Название")).setAsString(name);
            q.fieldByName(QStringLiteral("Описание")).setAsString(description);
        },
        now(), dialogs(), QStringLiteral("Не удалось подключиться.\r"));
    УпорядочиваниеТаблиц();
}

void TForm_Glavn::Button3Click()
{
    // An empty search box is not refused here, unlike in the other two searches; its text goes to
    // locate as it stands.
    QueryЛек->locate(QStringLiteral("Название"), Поиск->text());
}

// ---- doctor visits

void TForm_Glavn::ButtonВвестиПохВрачClick()
{
    // The emptiness test below looks at the converted text, the same string that is stored, not at
    // the raw memo.
    const QString event = journals::storedLines(MemoПохВрач->toPlainText());
    if (event.isEmpty()) {
        dialogs().information(QStringLiteral("Вы ничего не написали."));
        abortSilently();
    }
    journals::enterRow(
        *QueryПохВрач, [&](store::Query& q) { q.fieldByName(QStringLiteral("Событие")).setAsString(event); }, now(),
        dialogs(), QStringLiteral("Не удалось ввести.\r"));
    УпорядочиваниеТаблиц();
}

void TForm_Glavn::ButtonНайтиПохВрачClick()
{
    const QString typed = EditНайтиПохВрач->text();
    if (typed.isEmpty()) {
        dialogs().information(QStringLiteral("Вы ничего не написали."));
        abortSilently();
    }
    journals::findContaining(*QueryПохВрач, QStringLiteral("Таб_ПоходыВрач"), QStringLiteral("Событие"), typed);
    УпорядочиваниеТаблиц();
}

// ---- neoplasms

void TForm_Glavn::ВвестиНОClick()
{
    const QString place = EditГде->text();
    if (place.isEmpty()) {
        dialogs().information(QStringLiteral("Вы ничего не написали в поле Где."));
        abortSilently();
    }
    // A volume still being typed counts as entered.
    NBoxОбём->interpretText();
    // Only the place is checked for being empty; the sizes and the volume are stored as they
    // stand.
    const QString sizes = EditРазмеры->text();
    const double volume = NBoxОбём->value();
    journals::enterRow(
        *QueryНО,
        [&](store::Query& q) {
            q.fieldByName(QStringLiteral("Где")).setAsString(place);
            q.fieldByName(QStringLiteral("Размеры")).setAsString(sizes);
            q.fieldByName(QStringLiteral("Объём")).setAsFloat(volume);
        },
        now(), dialogs(), QStringLiteral("Не удалось ввести.\r"));
    УпорядочиваниеТаблиц();
}

void TForm_Glavn::НайтиНОClick()
{
    const QString typed = EditНайтиНО->text();
    if (typed.isEmpty()) {
        dialogs().information(QStringLiteral("Вы ничего не написали в поиске."));
        abortSilently();
    }
    journals::findContaining(*QueryНО, QStringLiteral("Таб_Новообразования"), QStringLiteral("Где"), typed);
    УпорядочиваниеТаблиц();
    // Draws from QueryНО as the search has just left it, so it has to come after findContaining.
    journals::chartVolumes(*QueryНО, *ГрафикНО, *SeriesНО);
    dialogs().information(
        QStringLiteral("График загружен.\rСмотрите его на закладках Кровь->Графики->Новообразования или увеличения."));
}

} // namespace velentor::app
