#pragma once

#include "pagekit.h"

#include <QString>

#include <functional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QWidget;

namespace velentor::store {
class Query;
}

namespace velentor::app {

class DataGrid;
struct SavedExamination;

// What an analysis page gives the examination form: its kind, and the controls that show the saved examination.
struct ExaminationEntry
{
    PageContext context;
    QString table;         // "Таб_БАК"
    QString kindName;      // "БАК", "денситометрия"
    QString wholeTableSql; // the page's query holds the whole table while it has this SQL
    store::Query& query;
    DataGrid* grid;
    QComboBox* personPicker;
    QDateEdit* fromDate;
    QDateEdit* toDate;
    std::function<void()> filterAndChart; // the page's own run, with the person picked
};

// The shortcut that opens the form on the analysis page in sight.
QKeySequence newExaminationShortcut();

// The page's «Новое обследование…» button, which carries the shortcut while its page is in sight.
QPushButton* makeNewExaminationButton(const QString& name, const QString& kindCaption, QWidget* parent);

// Saves what the page's grid holds unsaved (a refusal stops here with the store's error) and opens the form for a
// new examination of the page's kind, with the person picked on the page. Once saved, the page shows it: the person
// picked (listed first if new), the dates widened to take it in, the page's filter and chart run, its row current.
void openExaminationForm(const ExaminationEntry& entry, QWidget* window);

// The last step alone, for the form's save.
void showSavedExamination(const ExaminationEntry& entry, const SavedExamination& saved);

} // namespace velentor::app
