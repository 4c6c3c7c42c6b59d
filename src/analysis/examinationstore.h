#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace velentor::store {
class Connection;
class Query;
} // namespace velentor::store

// Reading a person's examinations of one kind and writing a new one, for the examination form.
namespace velentor::analysis {

// What the form needs to know of one person's examinations of one kind.
struct PersonExaminations
{
    struct Row
    {
        qint64 rowid = 0;
        int day = 0; // the whole day of Дата
    };
    QString person;
    std::vector<Row> rows;          // every row of the person, in no particular order
    bool hasLatest = false;         // the person has an examination with a valid date
    QDate latestDate;               // the latest examination (by Дата, the later entered on a tie)
    QString latestSex;              // its Пол as stored
    QSet<QString> latestIndicators; // its filled indicators (not empty, not 0)
    // The indicators the form lists first: those of the person's latest examination, or for a person without one
    // those of the examination entered last in the table, the lab's usual panel.
    QSet<QString> panel;
    QDate panelDate;
    // The database's change counter for other connections when this was read: a commit by another program since
    // makes it stale.
    qint64 dataVersion = -1;
};

// Reads it from the table with one scan (SQL).
PersonExaminations readPersonExaminations(const store::Connection& connection, const QString& table,
                                          const QString& person);
// Reads it from a query that holds every row and column of the table in memory (the page's whole-table view), with
// no scan of the file; the panel of a person without examinations is the one of the row entered last.
PersonExaminations personExaminationsIn(store::Query& wholeTable, const QString& person);
// Only the panel of the examination entered last in the table (for a form with no person yet): no scan of the file.
PersonExaminations lastEnteredExamination(const store::Connection& connection, const QString& table);
// The change counter of the database for other connections (PRAGMA data_version).
qint64 dataVersion(const store::Connection& connection);

// A new examination as the form holds it: only the filled indicators.
struct Examination
{
    QString table;
    QString person;
    QDate date;
    QString sex;
    QList<std::pair<QString, QVariant>> values; // indicator -> value, in the order they are listed
};

// An examination of the same person on the same day already in the table.
struct ExistingExamination
{
    struct Conflict
    {
        QString column;
        QString stored; // as the grids show it
        QString typed;
    };
    qint64 rowid = 0;
    int sameDayRows = 1;       // rows of that person on that day; the one entered last is offered
    QList<Conflict> conflicts; // filled cells of that row whose value differs from the typed one
    QStringList alreadyEqual;  // filled cells that hold the typed value already
};

// The row of that person and day the form would add into (the one entered last), with what it already holds;
// nothing when the person has no examination on that day.
std::optional<ExistingExamination> findExisting(const store::Connection& connection, const Examination& examination,
                                                const PersonExaminations& known);

// A cell that counts as empty: no value, an empty text, or 0 (not measured).
bool isEmptyCell(const QVariant& cell);

// Writes the examination as a new row in one transaction: Имя, Дата (the whole day), Пол and the filled
// indicators, nothing else. Returns the row's rowid. A failure leaves the table as it was and throws
// store::StoreError with the reason.
qint64 writeNewExamination(store::Connection& connection, const Examination& examination);
// Writes the filled indicators into the empty cells of an existing row (and Пол when it is empty), in one
// transaction. A cell found filled with another value at the time of writing is never overwritten: the whole write
// is refused with store::StoreError naming it, and nothing changes.
void addIntoExamination(store::Connection& connection, const Examination& examination, qint64 rowid);

} // namespace velentor::analysis
