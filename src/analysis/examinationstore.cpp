/*
 * Gathers what a table holds of one person's examinations, compares a newly entered examination
 * with it, and writes the new one as its own row or into the empty cells of an existing row. The
 * reading goes through SQL or over a query already in memory; both ways pick the latest
 * examination with LatestPick and fill the same PersonExaminations. findExisting uses that
 * snapshot to choose a row of the same day, and the rowid it reports can be handed to
 * addIntoExamination. The write then reads the row afresh and decides by what it finds, because
 * the snapshot may be older than the table. Throughout, isEmptyCell settles what counts as filled.
 */
#include "examinationstore.h"

#include "referencerange.h"
#include "store/connection.h"
#include "store/dayserial.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statement.h"
#include "store/textformat.h"

#include <cmath>
#include <limits>

namespace velentor::analysis {

namespace {

const QString kName = QStringLiteral("Имя");
const QString kDate = QStringLiteral("Дата");
const QString kSex = QStringLiteral("Пол");

// A stored Дата as a day serial; NaN when it holds no number.
double serialOf(const QVariant& cell)
{
    // Only numeric cells count as dates: a Дата stored as text gives NaN, even when the text looks
    // like a date.
    if (!cell.isValid() || cell.isNull())
        return std::numeric_limits<double>::quiet_NaN();
    const int t = cell.typeId();
    if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
        return cell.toDouble();
    return std::numeric_limits<double>::quiet_NaN();
}

// Keeps the latest examination seen so far: the later date, the later entered on the same date.
struct LatestPick
{
    // Below every finite serial, so the first valid offer is taken whatever its date.
    double serial = -std::numeric_limits<double>::infinity();
    qint64 rowid = -1;
    void offer(double s, qint64 id)
    {
        if (!store::dayserial::isValid(s))
            return;
        // The whole serial is compared, fraction included, and the rowid only breaks an exact tie.
        // With 45000 offered for rowids 7, 12 and 9 in turn, 7 is taken, 12 replaces it and 9 is
        // passed over, so the result does not depend on the order of the rows.
        if (s > serial || (s == serial && id > rowid)) {
            serial = s;
            rowid = id;
        }
    }
    bool found() const { return rowid >= 0; }
};

QString quoted(const QString& table)
{
    return store::quoteIdentifier(table);
}

// The filled indicators of one row of a statement positioned on it (SELECT * of the table).
QSet<QString> filledIndicators(const store::Statement& st)
{
    QSet<QString> filled;
    // The leading columns (name, date, sex and the like) are skipped, so the set holds indicator
    // names only. It keeps no order; whoever lists the names must take the order from the table.
    for (int c = store::schema::kFirstIndicatorColumn; c < st.columnCount(); ++c)
        if (!isEmptyCell(st.columnValue(c)))
            filled.insert(st.columnName(c));
    return filled;
}

// The match is exact, letter case included; -1 tells the caller that the table has no such column.
int columnOf(const store::Statement& st, const QString& name)
{
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == name)
            return c;
    return -1;
}

// The panel of a person without examinations: the row entered last in the table.
void panelOfLastEntered(const store::Connection& connection, const QString& table, PersonExaminations& known)
{
    // Descending rowid order lets SQLite start at the end of the table, so one row is read and not
    // all of them. An empty table leaves the panel empty and its date invalid.
    store::Statement st(connection,
                        QStringLiteral("SELECT * FROM %1 ORDER BY _rowid_ DESC LIMIT 1").arg(quoted(table)));
    if (!st.step())
        return;
    known.panel = filledIndicators(st);
    const int dateColumn = columnOf(st, kDate);
    if (dateColumn >= 0)
        known.panelDate = store::dayserial::toDate(serialOf(st.columnValue(dateColumn)));
}

QString cellText(const QVariant& cell)
{
    const int t = cell.typeId();
    if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
        return store::textformat::number(cell.toDouble());
    return cell.toString();
}

bool sameValue(const QVariant& stored, const QVariant& typed)
{
    // Two numbers are compared as doubles, so a stored integer 5 equals a typed 5.0. There is no
    // tolerance: 5.0 and 5.01 differ. If either side is no number, the trimmed texts must match,
    // letter case included.
    const std::optional<double> a = cellNumber(stored), b = cellNumber(typed);
    if (a && b)
        return *a == *b;
    return stored.toString().trimmed() == typed.toString().trimmed();
}

// Every written column must be an indicator column of the table, named exactly: only those reach SQL.
void admitColumns(const store::Connection& connection, const Examination& examination)
{
    // Column names become part of the SQL text and cannot be bound as parameters, hence the check
    // against the real table. The search starts at the first indicator column, so a leading column
    // is refused too, although it exists. Both writing functions call this before they open a
    // transaction.
    const QList<store::ColumnInfo> columns = connection.columns(examination.table);
    for (const auto& [name, value] : examination.values) {
        bool found = false;
        for (qsizetype c = store::schema::kFirstIndicatorColumn; c < columns.size() && !found; ++c)
            found = columns.at(c).name == name;
        if (!found)
            throw store::StoreError(QStringLiteral("В таблице «%1» нет показателя «%2».").arg(examination.table, name));
    }
}

} // namespace

bool isEmptyCell(const QVariant& cell)
{
    if (!cell.isValid() || cell.isNull())
        return true;
    const int t = cell.typeId();
    // Numbers skip the text test and are judged below by their value alone.
    if (t != QMetaType::Double && t != QMetaType::LongLong && t != QMetaType::Int &&
        cell.toString().trimmed().isEmpty())
        return true;
    // Zero means not measured, so addIntoExamination may replace a stored 0 just as it fills a
    // null cell.
    const std::optional<double> n = cellNumber(cell);
    return n && *n == 0;
}

qint64 dataVersion(const store::Connection& connection)
{
    // SQLite changes this counter for commits made by other connections, not for those made
    // through this one. After a write on the same connection, an unchanged counter therefore does
    // not show that a snapshot is still current.
    store::Statement st(connection, QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.columnInt(0) : -1;
}

PersonExaminations readPersonExaminations(const store::Connection& connection, const QString& table,
                                          const QString& person)
{
    PersonExaminations known;
    known.person = person;
    // Read before the rows: a commit that falls between the two then makes the snapshot look
    // stale. Taken afterwards, the counter could pass old rows off as current.
    known.dataVersion = dataVersion(connection);
    {
        // IFNULL lets an empty person select the rows without a name, which a plain comparison
        // with NULL would never match.
        store::Statement st(
            connection, QStringLiteral("SELECT _rowid_, Дата FROM %1 WHERE IFNULL(Имя, '') = ?").arg(quoted(table)));
        st.bind(1, person);
        LatestPick latest;
        while (st.step()) {
            const qint64 rowid = st.columnInt(0);
            const double serial = serialOf(st.columnValue(1));
            // A row without a usable date is still listed; it just cannot become the latest.
            known.rows.push_back({rowid, store::dayserial::wholeDay(serial)});
            latest.offer(serial, rowid);
        }
        if (latest.found()) {
            // The scan above reads two columns only; the full row is fetched for the one
            // examination that won. If another program has deleted it in between, hasLatest stays
            // false and the panel comes from the row entered last.
            store::Statement row(connection, QStringLiteral("SELECT * FROM %1 WHERE _rowid_ = ?").arg(quoted(table)));
            row.bind(1, latest.rowid);
            if (row.step()) {
                known.hasLatest = true;
                known.latestDate = store::dayserial::toDate(latest.serial);
                const int sexColumn = columnOf(row, kSex);
                known.latestSex = sexColumn >= 0 ? row.columnValue(sexColumn).toString() : QString();
                known.latestIndicators = filledIndicators(row);
            }
        }
    }
    if (known.hasLatest) {
        known.panel = known.latestIndicators;
        known.panelDate = known.latestDate;
    } else {
        panelOfLastEntered(connection, table, known);
    }
    return known;
}

PersonExaminations lastEnteredExamination(const store::Connection& connection, const QString& table)
{
    PersonExaminations known;
    known.dataVersion = dataVersion(connection);
    panelOfLastEntered(connection, table, known);
    return known;
}

PersonExaminations personExaminationsIn(store::Query& wholeTable, const QString& person)
{
    PersonExaminations known;
    known.person = person;
    known.dataVersion = dataVersion(wholeTable.connection());
    const int nameField = wholeTable.fieldIndex(kName);
    const int dateField = wholeTable.fieldIndex(kDate);
    const int sexField = wholeTable.fieldIndex(kSex);
    const int rows = wholeTable.recordCount();
    LatestPick latest;
    int latestRow = -1;
    int lastEnteredRow = -1;
    qint64 lastEnteredId = -1;
    for (int r = 0; r < rows; ++r) {
        const qint64 rowid = wholeTable.rowId(r);
        // The query may be sorted by date, so its last row need not be the one entered last. The
        // greatest rowid is tracked over all rows, before the name test, because the fallback
        // panel may belong to any person.
        if (rowid > lastEnteredId) {
            lastEnteredId = rowid;
            lastEnteredRow = r;
        }
        if (wholeTable.cellValue(r, nameField).toString() != person)
            continue;
        const double serial = serialOf(wholeTable.cellValue(r, dateField));
        known.rows.push_back({rowid, store::dayserial::wholeDay(serial)});
        // offer does not report whether it accepted the row. A changed rowid shows that it did,
        // and latestRow then follows it.
        const qint64 before = latest.rowid;
        latest.offer(serial, rowid);
        if (latest.rowid != before)
            latestRow = r;
    }
    const auto filledOf = [&](int row) {
        QSet<QString> filled;
        // Fields are counted like table columns, so the query must hold all columns in the table's
        // order.
        for (int f = store::schema::kFirstIndicatorColumn; f < wholeTable.fieldCount(); ++f)
            if (!isEmptyCell(wholeTable.cellValue(row, f)))
                filled.insert(wholeTable.fieldName(f));
        return filled;
    };
    if (latestRow >= 0) {
        known.hasLatest = true;
        known.latestDate = store::dayserial::toDate(latest.serial);
        known.latestSex = sexField >= 0 ? wholeTable.cellValue(latestRow, sexField).toString() : QString();
        known.latestIndicators = filledOf(latestRow);
        known.panel = known.latestIndicators;
        known.panelDate = known.latestDate;
    } else if (lastEnteredRow >= 0) {
        known.panel = filledOf(lastEnteredRow);
        known.panelDate = store::dayserial::toDate(serialOf(wholeTable.cellValue(lastEnteredRow, dateField)));
    }
    return known;
}

std::optional<ExistingExamination> findExisting(const store::Connection& connection, const Examination& examination,
                                                const PersonExaminations& known)
{
    // Reduced with the same wholeDay that filled known.rows, so the two sides compare as plain day
    // numbers.
    const int day = store::dayserial::wholeDay(store::dayserial::fromDate(examination.date));
    ExistingExamination existing;
    // The struct starts this at 1; the count below needs 0.
    existing.sameDayRows = 0;
    for (const PersonExaminations::Row& r : known.rows) {
        if (r.day != day)
            continue;
        ++existing.sameDayRows;
        // Of several rows on the day the greatest rowid wins: rows 4 and 9 give rowid 9 and
        // sameDayRows 2.
        existing.rowid = std::max(existing.rowid, r.rowid);
    }
    if (existing.sameDayRows == 0)
        return std::nullopt;
    store::Statement row(connection,
                         QStringLiteral("SELECT * FROM %1 WHERE _rowid_ = ?").arg(quoted(examination.table)));
    row.bind(1, existing.rowid);
    // The rowid comes from the snapshot, so the row may have been deleted since.
    if (!row.step())
        return std::nullopt;
    const int sexColumn = columnOf(row, kSex);
    if (sexColumn >= 0) {
        const QVariant stored = row.columnValue(sexColumn);
        if (!isEmptyCell(stored) && stored.toString() != examination.sex)
            existing.conflicts.append({kSex, stored.toString(), examination.sex});
    }
    for (const auto& [name, value] : examination.values) {
        const int c = columnOf(row, name);
        // An unknown column is passed over here; the write itself refuses it in admitColumns.
        if (c < 0)
            continue;
        const QVariant stored = row.columnValue(c);
        if (isEmptyCell(stored))
            continue;
        // For a typed 5, a stored 5.0 goes to alreadyEqual and a stored 4.8 becomes a conflict,
        // while a stored 0 was skipped above as empty.
        if (sameValue(stored, value))
            existing.alreadyEqual << name;
        else
            existing.conflicts.append({name, cellText(stored), cellText(value)});
    }
    return existing;
}

qint64 writeNewExamination(store::Connection& connection, const Examination& examination)
{
    admitColumns(connection, examination);
    // This order is also the order of binding below: name, date, sex, then the values as listed.
    QStringList columns = {store::quoteIdentifier(kName), store::quoteIdentifier(kDate), store::quoteIdentifier(kSex)};
    for (const auto& [name, value] : examination.values)
        columns << store::quoteIdentifier(name);
    store::Transaction transaction(connection);
    qint64 rowid = -1;
    {
        // One placeholder goes in per column, so two indicators make five. The three-argument arg
        // replaces all markers in one pass, so a "%1" within a column name stays plain text.
        store::Statement insert(connection,
                                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(quoted(examination.table), columns.join(QLatin1Char(',')),
                                         QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        int p = 1;
        insert.bind(p++, examination.person);
        insert.bind(p++, store::dayserial::fromDate(examination.date));
        insert.bind(p++, examination.sex);
        for (const auto& [name, value] : examination.values)
            insert.bind(p++, value);
        insert.step();
        // last_insert_rowid belongs to this connection, so inserts by other programs do not affect
        // it. It has to be asked before this connection inserts anything else.
        store::Statement id(connection, QStringLiteral("SELECT last_insert_rowid()"));
        id.step();
        rowid = id.columnInt(0);
    }
    transaction.commit();
    return rowid;
}

void addIntoExamination(store::Connection& connection, const Examination& examination, qint64 rowid)
{
    admitColumns(connection, examination);
    // Opened before the row is read, so that the check for empty cells and the update belong to
    // one transaction.
    store::Transaction transaction(connection);
    QStringList sets;
    QList<QVariant> values;
    {
        store::Statement row(connection,
                             QStringLiteral("SELECT * FROM %1 WHERE _rowid_ = ?").arg(quoted(examination.table)));
        row.bind(1, rowid);
        if (!row.step())
            throw store::StoreError(QStringLiteral("Запись обследования, в которую нужно было дописать значения, "
                                                   "больше не найдена: её удалили.\rСохраните обследование новой "
                                                   "записью."));
        QStringList differing;
        const int sexColumn = columnOf(row, kSex);
        if (sexColumn >= 0) {
            const QVariant stored = row.columnValue(sexColumn);
            // sets and values grow together here and in the loop below; the n-th "=?" takes the
            // n-th value.
            if (isEmptyCell(stored)) {
                sets << store::quoteIdentifier(kSex) + QStringLiteral("=?");
                values << examination.sex;
            } else if (stored.toString() != examination.sex) {
                differing << QStringLiteral("%1 %2").arg(kSex, stored.toString());
            }
        }
        for (const auto& [name, value] : examination.values) {
            // admitColumns has checked every name, so the column index is used without a test for
            // -1.
            const QVariant stored = row.columnValue(columnOf(row, name));
            if (isEmptyCell(stored)) {
                sets << store::quoteIdentifier(name) + QStringLiteral("=?");
                // A cell that already holds the typed value falls through both branches: it is
                // neither written nor reported.
                values << value;
            } else if (!sameValue(stored, value)) {
                differing << QStringLiteral("%1 %2").arg(name, cellText(stored));
            }
        }
        // Tested after the loop so that the message names every differing cell at once, and before
        // the UPDATE so that a refusal writes nothing.
        if (!differing.isEmpty())
            throw store::StoreError(QStringLiteral("В записи обследования уже есть другие значения: %1.\rНичего не "
                                                   "изменено.")
                                        .arg(differing.join(QStringLiteral(", "))));
    }
    // With every value already stored there is nothing to set, and an UPDATE with an empty SET
    // list would be invalid SQL.
    if (!sets.isEmpty()) {
        store::Statement update(connection, QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?")
                                                .arg(quoted(examination.table), sets.join(QLatin1Char(','))));
        int p = 1;
        for (const QVariant& v : values)
            update.bind(p++, v);
        // The rowid fills the last placeholder: after two set values p is 3.
        update.bind(p, rowid);
        update.step();
    }
    transaction.commit();
}

} // namespace velentor::analysis
