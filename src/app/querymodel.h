#pragma once

#include <utility>

#include "analysis/referencerange.h"
#include "store/query.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>

#include <exception>
#include <functional>

namespace velentor::app {

// A live table model over a query: one column per field, rows as the query holds them. Cell edits go into the
// query's edit buffer; failures are handed to the failure callback (a model cannot throw into Qt).
class QueryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryTableModel(store::Query& query, QObject* parent = nullptr);

    store::Query& query() const { return m_query; }
    // The day typed dates are judged against (a date far ahead is asked about).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // Columns, by name, that a cell edit may not empty (kept across reloads).
    void setRequiredFields(const QStringList& names) { m_required = names; }
    void setReadOnlyColumn(int column, bool readOnly);
    bool isReadOnlyColumn(int column) const { return m_readOnly.contains(column); }
    // The out-of-range judgement of a cell (row and column 0-based), asked only for its colour, tooltip and
    // accessible description.
    using CellJudge = std::function<analysis::RangeJudgement(int row, int column)>;
    void setCellJudge(CellJudge judge) { m_judge = std::move(judge); }
    // Repaints every cell's colour and tooltip (and tells its description anew), after what the judgement rests on has
    // changed.
    void refreshFlags();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Takes a typed value into the row's edit buffer. It never shows anything and never writes the row: a model's
    // setData runs inside an editor's commit, where a box's event loop would run queued commits on an editor being
    // destroyed. What became of the value is kept for the grid (takeEditOutcome), which says it and writes the row
    // once the editor has closed.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    struct EditOutcome
    {
        enum class Kind {
            None,     // nothing typed, or the value the cell already held
            Accepted, // in the row's edit buffer, to be written
            Refused,  // the column cannot take it: message says why
            Asked,    // unlikely (a date before 1900): message asks whether it is meant; value is what it would store
            Failed,   // the store failed while taking it (failure)
        };
        Kind kind = Kind::None;
        QPersistentModelIndex cell;
        QString typed;
        QString message;
        QVariant value;
        std::exception_ptr failure;
    };
    EditOutcome takeEditOutcome() { return std::exchange(m_outcome, {}); }
    // Takes a value the user confirmed after an Asked outcome into the cell's row, as setData would have.
    void takeConfirmed(const QModelIndex& index, const QVariant& value);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    store::Query& m_query;
    QSet<int> m_readOnly;
    QStringList m_required;
    std::function<QDate()> m_today;
    CellJudge m_judge;
    EditOutcome m_outcome;
};

} // namespace velentor::app
