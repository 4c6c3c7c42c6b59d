#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QChartView;
class QLineSeries;
class QPlainTextEdit;

namespace velentor::store {
class Query;
}
namespace velentor::app {
class DialogService;
}

// The journal pages' work on their queries and controls; the window's handlers only hand them over.
namespace velentor::journals {

using Clock = std::function<QDateTime()>;

// Announces every overdue reminder without a completion mark and lists the days left of every reminder in memo,
// row by row in the query's order; the last row is current afterwards. A closed query fails with the store's error.
void remindersPass(store::Query& reminders, const QDateTime& startMoment, const Clock& now, app::DialogService& dialogs,
                   QPlainTextEdit& memo);

// Inserts one row, lets fill set its texts, stamps Дата with moment and posts it, so the row is on disk at once;
// says "Введено.". On a failure it says failurePrefix and the failure's message instead, and leaves the row
// pending in the query to be posted again or cancelled from the navigator bar.
void enterRow(store::Query& query, const std::function<void(store::Query&)>& fill, const QDateTime& moment,
              app::DialogService& dialogs, const QString& failurePrefix);

// Reloads query with the rows of table whose column contains the typed text (a bound LIKE pattern), newest first.
void findContaining(store::Query& query, const QString& table, const QString& column, const QString& typed);

// Refills series with the non-zero volumes (Объём) of the query's rows against their Дата, in date order
// whatever the rows' order, titles the chart after the place (Где) of the current row and shows it.
// Visits every row; the last one is current afterwards.
void chartVolumes(store::Query& findings, QChartView& chart, QLineSeries& series);

} // namespace velentor::journals
