#pragma once

#include <QString>

class QAction;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QToolButton;

namespace velentor::store {
class Query;
}
namespace velentor::app {
class DataGrid;
}

namespace velentor::analysis {

// The controls and the few differences of one laboratory analysis kind (БАК, ОАК, ОАМ). The behaviour shared by
// the kinds is written once against this.
struct LabKind
{
    QString name;           // "БАК"
    QString table;          // "Таб_БАК"
    QString referenceTable; // "Таб_рефЗначБАК"
    QString fullSql;        // "SELECT * FROM Таб_БАК ORDER BY Дата"
    int wideLeadingColumns = 2; // grid columns set to 180 in the indicator view
    // spreadsheet layout
    int titleFontSize = 16;
    int headingFontSize = 14;
    bool dataRowsFont = false; // data rows get "Times New Roman" 14, not bold

    store::Query* query = nullptr;
    store::Query* referenceQuery = nullptr;
    app::DataGrid* grid = nullptr;
    app::DataGrid* referenceGrid = nullptr;
    QLabel* countLabel = nullptr;
    QComboBox* personPicker = nullptr;
    QComboBox* indicatorPicker = nullptr;
    QComboBox* sexPicker = nullptr;
    QDateEdit* fromDate = nullptr;
    QDateEdit* toDate = nullptr;
    QLineEdit* searchBox = nullptr;
    QToolButton* findButton = nullptr;
    QChartView* chart = nullptr;
    QLineSeries* series = nullptr;
    QLineSeries* seriesMax = nullptr;
    QLineSeries* seriesMin = nullptr;
    QLineEdit* maxBox = nullptr;
    QLineEdit* minBox = nullptr;
    QAction* pictureItem = nullptr;
    QAction* exportItem = nullptr;
    // Where the find button's walk stands once it has moved past the last item (the picker then shows nothing).
    int searchIndexPastEnd = -1;
};

// The densitometry kind: a filter of the same shape, without sex, reference values or search.
struct DensitometryKind
{
    QString table = QStringLiteral("Таб_Ден");
    QString fullSql = QStringLiteral("SELECT * FROM Таб_Ден ORDER BY Дата");
    store::Query* query = nullptr;
    app::DataGrid* grid = nullptr;
    QLabel* countLabel = nullptr;
    QComboBox* personPicker = nullptr;
    QComboBox* indicatorPicker = nullptr;
    QDateEdit* fromDate = nullptr;
    QDateEdit* toDate = nullptr;
    QChartView* chart = nullptr;
    QLineSeries* series = nullptr;
    QLineSeries* norm = nullptr;
    QLineSeries* osteopenia = nullptr;
    QLineSeries* osteoporosis = nullptr;
};

} // namespace velentor::analysis
