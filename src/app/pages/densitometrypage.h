#pragma once

#include "analysis/labkind.h"
#include "pagekit.h"

#include <QWidget>

class QChartView;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTabWidget;
class QToolButton;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;
class NavigatorBar;
class RangeFlags;

// The densitometry page: its table tab with the filter, and its chart tab with the T-score lines.
class DensitometryPage : public QWidget
{
    Q_OBJECT
public:
    DensitometryPage(store::Query& query, const PageContext& context, QWidget* parent);
    void build();

    DataGrid* grid() const { return ТаблицаДен; }
    QComboBox* indicatorPicker() const { return ComboBoxПокзатель_Ден; }
    QComboBox* personPicker() const { return ComboBoxИмя_Ден; }
    QLabel* countLabel() const { return ВсегоЗапДен; }
    const analysis::DensitometryKind& kind() const { return m_kind; }
    RangeFlags* rangeFlags() const { return m_flags; }
    QPushButton* newExaminationButton() const { return НовоеОбследованиеДен; }

    void ComboBoxИмя_ДенChange();
    void ДЕНобновитьClick();
    void СброситьФильтрДенClick();
    void ВыбДатВТаблДенClick();
    void ТаблицаДенEditingDone();
    // Opens the form for a new examination; once saved, the page shows it for its person.
    void newExamination();

private:
    void connectHandlers();
    // Who a row added in the grid belongs to: the person of the view, or nobody for the whole table.
    void newRowsFor(const QString& person);

    analysis::DensitometryKind m_kind;
    store::Query& m_query;
    PageContext m_context;
    QTabWidget* Закладки_денситометрия = nullptr;
    QWidget* Таблицы_ден = nullptr;
    QWidget* Графики_ден = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QLabel* ВсегоЗапДен = nullptr;
    QLabel* Label14 = nullptr;
    QComboBox* ComboBoxПокзатель_Ден = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* ComboBoxИмя_Ден = nullptr;
    QDateEdit* DateTimePickerДен_с = nullptr;
    QDateEdit* DateTimePickerДен_по = nullptr;
    QToolButton* ДЕНобновить = nullptr;
    QPushButton* СброситьФильтрДен = nullptr;
    QPushButton* ВыбДатВТаблДен = nullptr;
    QPushButton* НовоеОбследованиеДен = nullptr;
    NavigatorBar* NavigatorДен = nullptr;
    DataGrid* ТаблицаДен = nullptr;
    QChartView* ГрафДен = nullptr;
    QLineSeries* SeriesГрафДен = nullptr;
    QLineSeries* SeriesНорма = nullptr;
    QLineSeries* SeriesОстеопения = nullptr;
    QLineSeries* SeriesОстеопороз = nullptr;
    // T-scores below -1 and at or below -2.5, marked over the line.
    QScatterSeries* ТочкиОстеопении = nullptr;
    QScatterSeries* ТочкиОстеопороза = nullptr;
    RangeFlags* m_flags = nullptr;
};

} // namespace velentor::app
