#pragma once

#include <utility>

#include "analysis/referencerange.h"
#include "store/query.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QSet>
#include <QStringList>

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
    void setFailureHandler(std::function<void(const QString&)> handler) { m_onFailure = std::move(handler); }
    // How typed input the reading of cell values does not simply take is answered: refuse says why a value was not
    // taken, ask asks whether an unlikely one (a date before 1900) is meant (true: keep it); today is the day dates
    // are judged against.
    struct InputReplies
    {
        std::function<void(const QString&)> refuse;
        std::function<bool(const QString&)> ask;
        std::function<QDate()> today;
    };
    void setInputReplies(InputReplies replies) { m_replies = std::move(replies); }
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
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Whether the last value handed to setData was refused, or its question answered no (nothing of it was kept);
    // reading it clears it.
    bool takeRefusedEdit() { return std::exchange(m_refusedEdit, false); }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // An accepted cell edit has been written into the current row's field.
    void editingDone(int row, int column);

private:
    store::Query& m_query;
    QSet<int> m_readOnly;
    QStringList m_required;
    InputReplies m_replies;
    std::function<void(const QString&)> m_onFailure;
    CellJudge m_judge;
    bool m_refusedEdit = false;
};

} // namespace velentor::app
