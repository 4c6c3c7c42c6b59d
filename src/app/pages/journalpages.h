#pragma once

#include "pagekit.h"

#include <QWidget>

class QChartView;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;
class EntryPanelFollower;
class NavigatorBar;

// "Приём лекарств": a name and a description entered with the date, found by name.
class MedicationsPage : public QWidget
{
    Q_OBJECT
public:
    MedicationsPage(store::Query& query, const PageContext& context, QWidget* parent);
    void build();
    DataGrid* grid() const { return ТабЛек; }

    void ButtonВвестиClick();
    void Button3Click();

private:
    store::Query& m_query;
    PageContext m_context;
    QGroupBox* GroupBoxЛек = nullptr;
    QLineEdit* EditНазвание = nullptr;
    QPlainTextEdit* MemoОписание = nullptr;
    QWidget* PanelДек = nullptr;
    QLineEdit* Поиск = nullptr;
    QToolButton* Button3 = nullptr;
    QToolButton* ButtonВвести = nullptr;
    NavigatorBar* NavigatorЛек = nullptr;
    DataGrid* ТабЛек = nullptr;
    EntryPanelFollower* m_panel = nullptr;
};

// "Походы к врачам": what happened, entered with the date, found by any part of its text.
class VisitsPage : public QWidget
{
    Q_OBJECT
public:
    VisitsPage(store::Query& query, const PageContext& context, QWidget* parent);
    void build();
    DataGrid* grid() const { return ТабПохВрач; }

    void ButtonВвестиПохВрачClick();
    void ButtonНайтиПохВрачClick();

private:
    store::Query& m_query;
    PageContext m_context;
    QGroupBox* GroupBox8 = nullptr;
    QPlainTextEdit* MemoПохВрач = nullptr;
    QWidget* PanelПохВрач = nullptr;
    QLineEdit* EditНайтиПохВрач = nullptr;
    QToolButton* ButtonНайтиПохВрач = nullptr;
    QToolButton* ButtonВвестиПохВрач = nullptr;
    NavigatorBar* NavigatorПохВрач = nullptr;
    DataGrid* ТабПохВрач = nullptr;
    EntryPanelFollower* m_panel = nullptr;
};

// The volume chart of the neoplasms, on the blood charts' tabs ("Новообразования и увеличения").
class NeoplasmChartPage : public QWidget
{
    Q_OBJECT
public:
    NeoplasmChartPage(const PageContext& context, QWidget* parent);
    void build();
    // Charts the volumes of the findings' rows under the title of the current row's place, and shows the chart.
    void chartVolumes(store::Query& findings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The volumes of every finding, for a page opened before any search.
    void chartAllVolumes();

    PageContext m_context;
    bool m_charted = false;
    QChartView* ГрафикНО = nullptr;
    QLineSeries* SeriesНО = nullptr;
};

// "Новообразования или увеличения": place, sizes and volume entered with the date, found by place.
class NeoplasmsPage : public QWidget
{
    Q_OBJECT
public:
    NeoplasmsPage(store::Query& query, const PageContext& context, NeoplasmChartPage& chartPage, QWidget* parent);
    void build();
    DataGrid* grid() const { return ТабНовообразования; }

    void ВвестиНОClick();
    void НайтиНОClick();

private:
    store::Query& m_query;
    PageContext m_context;
    NeoplasmChartPage& m_chartPage;
    QGroupBox* GroupBoxНО = nullptr;
    QListWidget* ListBoxНО = nullptr;
    QLineEdit* EditГде = nullptr;
    QLineEdit* EditРазмеры = nullptr;
    QDoubleSpinBox* NBoxОбём = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* EditНайтиНО = nullptr;
    QToolButton* НайтиНО = nullptr;
    QToolButton* ВвестиНО = nullptr;
    NavigatorBar* NavigatorНовообразования = nullptr;
    DataGrid* ТабНовообразования = nullptr;
    EntryPanelFollower* m_panel = nullptr;
};

} // namespace velentor::app
