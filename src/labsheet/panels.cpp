/*
 * Stores named lists of indicators in a database table and supplies a built-in list for three
 * kinds. ensurePanels creates the table and seeds the kinds that have no row; panelsOf reads the
 * rows and falls back to the built-in list, so it also works where nothing could be seeded.
 * savePanel and deletePanel change single rows, and panelOrder applies a list to a table's
 * columns. A list is stored as one text with a line feed between names, so a name must not contain
 * one.
 */
#include "panels.h"

#include "store/connection.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include <QSet>

namespace velentor::labsheet {

namespace {

// The kinds that get a seeded row and a fallback. A kind added here needs its list in
// standardPanel too, or an empty panel would be stored for it.
const QStringList kKinds = {QStringLiteral("БАК"), QStringLiteral("ОАК"), QStringLiteral("ОАМ")};

QStringList fromChars(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* n : names)
        list << QString::fromUtf16(n);
    return list;
}

QStringList splitIndicators(const QString& stored)
{
    // The column's default '' has to give no indicators; without SkipEmptyParts it would give one
    // with an empty name.
    return stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void createTable(store::Connection& connection)
{
    // AUTOINCREMENT keeps SQLite from giving a deleted panel's number to a new one, so an id still
    // held elsewhere cannot come to mean another panel. The UNIQUE pair lets two kinds use the
    // same panel name.
    connection.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Код INTEGER PRIMARY KEY AUTOINCREMENT, Вид TEXT NOT "
                                   "NULL, Название TEXT NOT NULL, Показатели TEXT NOT NULL DEFAULT '', "
                                   "UNIQUE (Вид, Название))")
                        .arg(store::quoteIdentifier(kPanelsTable)));
}

} // namespace

// The names have to be spelled as the table's columns are, since panelOrder skips a name that
// matches no column exactly. An unknown kind gives an empty list.
QStringList standardPanel(const QString& kind)
{
    if (kind == QStringLiteral("ОАК"))
        return fromChars({u"Гемоглобин",
                          u"Эритроциты",
                          u"Гематокрит",
                          u"MCV",
                          u"MCH",
                          u"MCHC",
                          u"RDW-CV",
                          u"RDW-SD",
                          u"Цветовой_показатель",
                          u"Ретикулоциты",
                          u"Тромбоциты",
                          u"MPV",
                          u"PDW",
                          u"Тромбокрит",
                          u"P-LCR",
                          u"Лейкоциты",
                          u"Нейтрофилы_палочкоядерные",
                          u"Нейтрофилы_сегментоядерные",
                          u"Нейтрофилы_процент",
                          u"Лимфоциты_процент",
                          u"Моноциты_процент",
                          u"Эозинофилы_процент",
                          u"Базофилы_процент",
                          u"Нейтрофилы_абс",
                          u"Лимфоциты_абс",
                          u"Моноциты_абс",
                          u"Эозинофилы_абс",
                          u"Базофилы_абс",
                          u"СОЭ"});
    if (kind == QStringLiteral("БАК"))
        return fromChars({u"Белок_общий",
                          u"Альбумин",
                          u"Глюкоза",
                          u"Мочевина",
                          u"Креатинин",
                          u"Мочевая_кислота",
                          u"Билирубин_общий",
                          u"Билирубин_прямой",
                          u"Билирубин_непрямой",
                          u"АЛТ",
                          u"АСТ",
                          u"ГГТ",
                          u"Щелочная_фосфатаза",
                          u"Альфа-амилаза",
                          u"ЛДГ",
                          u"Креатинкиназа",
                          u"Холестерин_общий",
                          u"Холестерин_ЛПВП",
                          u"Холестерин_ЛПНП",
                          u"Триглицериды",
                          u"Коэффициент_атерогенности",
                          u"Железо",
                          u"Ферритин",
                          u"Калий",
                          u"Натрий",
                          u"Хлор",
                          u"Кальций_общий",
                          u"Магний",
                          u"Фосфор",
                          u"С-реактивный_белок"});
    if (kind == QStringLiteral("ОАМ"))
        return fromChars({u"Количество_мл", u"Удельный_вес", u"pH", u"Белок", u"Глюкоза", u"Кетоновые_тела",
                          u"Билирубин", u"Уробилиноген", u"Нитриты", u"Гемоглобин", u"Лейкоцитарная_эстераза",
                          u"Лейкоциты_в_поле_зрения", u"Эритроциты_в_поле_зрения", u"Эпителий_плоский",
                          u"Эпителий_переходный", u"Цилиндры_гиалиновые", u"Слизь", u"Бактерии"});
    return {};
}

QString standardPanelName(const QString& kind)
{
    return kind + QStringLiteral(" — стандартный бланк");
}

void ensurePanels(store::Connection& connection)
{
    if (connection.isReadOnly())
        return;
    connection.beginTransaction();
    try {
        createTable(connection);
        for (const QString& kind : kKinds) {
            store::Statement any(
                connection,
                QStringLiteral("SELECT 1 FROM %1 WHERE Вид = ? LIMIT 1").arg(store::quoteIdentifier(kPanelsTable)));
            any.bind(1, kind);
            // Any panel of the kind is enough, the user's own included. Once the last one of a
            // kind is deleted, the next call puts the standard one back.
            if (any.step())
                continue;
            store::Statement insert(connection, QStringLiteral("INSERT INTO %1 (Вид, Название, Показатели) VALUES (?, "
                                                               "?, ?)")
                                                    .arg(store::quoteIdentifier(kPanelsTable)));
            insert.bind(1, kind);
            insert.bind(2, standardPanelName(kind));
            insert.bind(3, standardPanel(kind).join(QLatin1Char('\n')));
            insert.step();
        }
        // commit is inside the try so that its failure is rolled back as well; the bare throw then
        // passes the original exception on.
        connection.commit();
    } catch (...) {
        connection.rollback();
        throw;
    }
}

QList<Panel> panelsOf(const store::Connection& connection, const QString& kind)
{
    QList<Panel> panels;
    // ensurePanels leaves a read-only file without the table, and selecting from a missing table
    // would fail.
    if (connection.hasTable(kPanelsTable)) {
        store::Statement st(connection, QStringLiteral("SELECT Код, Название, Показатели FROM %1 WHERE Вид = ? ORDER "
                                                       "BY Название")
                                            .arg(store::quoteIdentifier(kPanelsTable)));
        st.bind(1, kind);
        while (st.step())
            panels.append({st.columnInt(0), kind, st.columnText(1), splitIndicators(st.columnText(2))});
    }
    // Id 0 marks a panel without a row, so passing this one to savePanel inserts it.
    if (panels.isEmpty() && kKinds.contains(kind))
        panels.append({0, kind, standardPanelName(kind), standardPanel(kind)});
    return panels;
}

qint64 savePanel(store::Connection& connection, const Panel& panel)
{
    // Trims the ends and shrinks inner runs of blanks to one space. The check and both writes use
    // this form, so names that differ in such blanks alone count as the same.
    const QString name = panel.name.simplified();
    if (name.isEmpty())
        throw store::StoreError(QStringLiteral("Введите название бланка."));
    if (panel.indicators.isEmpty())
        throw store::StoreError(QStringLiteral("В бланке нет ни одного показателя: добавьте хотя бы один."));
    createTable(connection);
    const QString table = store::quoteIdentifier(kPanelsTable);
    // The id test lets a panel be saved again under its own name. A new panel has id 0, which no
    // generated id equals, so it is compared with the whole kind. Asking first gives the user a
    // readable message before the UNIQUE rule can fail the write.
    store::Statement same(connection,
                          QStringLiteral("SELECT Код FROM %1 WHERE Вид = ? AND Название = ? AND Код <> ?").arg(table));
    same.bind(1, panel.kind);
    same.bind(2, name);
    same.bind(3, panel.id);
    if (same.step())
        throw store::StoreError(
            QStringLiteral("Бланк «%1» для «%2» уже есть: выберите другое название.").arg(name, panel.kind));
    const QString list = panel.indicators.join(QLatin1Char('\n'));
    if (panel.id > 0) {
        store::Statement update(connection,
                                QStringLiteral("UPDATE %1 SET Название = ?, Показатели = ? WHERE Код = ?").arg(table));
        update.bind(1, name);
        update.bind(2, list);
        update.bind(3, panel.id);
        update.step();
        // changes() counts the rows matched by the latest write on this connection, so it must be
        // asked right after the UPDATE. A row saved with unchanged values still counts; 0 means
        // the id no longer exists.
        store::Statement changed(connection, QStringLiteral("SELECT changes()"));
        if (!changed.step() || changed.columnInt(0) == 0)
            throw store::StoreError(QStringLiteral("Бланк «%1» не найден: его удалила другая программа.").arg(name));
        return panel.id;
    }
    store::Statement insert(connection,
                            QStringLiteral("INSERT INTO %1 (Вид, Название, Показатели) VALUES (?, ?, ?)").arg(table));
    insert.bind(1, panel.kind);
    insert.bind(2, name);
    insert.bind(3, list);
    insert.step();
    // Код is the rowid, being INTEGER PRIMARY KEY, so this gives the new panel's id as long as no
    // other insert on this connection comes between.
    store::Statement id(connection, QStringLiteral("SELECT last_insert_rowid()"));
    id.step();
    return id.columnInt(0);
}

// An id without a row, such as the 0 of the standard fallback, deletes nothing and is not
// reported.
void deletePanel(store::Connection& connection, qint64 id)
{
    store::Statement del(connection,
                         QStringLiteral("DELETE FROM %1 WHERE Код = ?").arg(store::quoteIdentifier(kPanelsTable)));
    del.bind(1, id);
    del.step();
}

// Columns A, B, C, D with the panel C, X, A, C give C, A, B, D and a firstCount of 2: X is no
// column, the second C is already taken, and B and D follow in table order.
QStringList panelOrder(const QStringList& columns, const QStringList& panel, int* firstCount)
{
    const QSet<QString> present(columns.cbegin(), columns.cend());
    QStringList order;
    QSet<QString> taken;
    for (const QString& name : panel)
        if (present.contains(name) && !taken.contains(name)) {
            order << name;
            taken.insert(name);
        }
    // Has to be counted before the remaining columns are appended. A null pointer is accepted from
    // a caller that does not need the number.
    if (firstCount)
        *firstCount = static_cast<int>(order.size());
    for (const QString& name : columns)
        if (!taken.contains(name))
            order << name;
    return order;
}

} // namespace velentor::labsheet
