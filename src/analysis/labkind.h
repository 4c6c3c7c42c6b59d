#pragma once

#include <QString>

namespace velentor::analysis {

// What tells the laboratory analysis kinds (БАК, ОАК, ОАМ) apart; the behaviour they share is written once against
// this.
struct LabKind
{
    QString name;               // "БАК"
    QString table;              // "Таб_БАК"
    QString referenceTable;     // "Таб_рефЗначБАК"
    QString fullSql;            // "SELECT * FROM Таб_БАК ORDER BY Дата"
    int wideLeadingColumns = 2; // grid columns set to 180 in the indicator view
    // spreadsheet layout
    int titleFontSize = 16;
    int headingFontSize = 14;
    bool dataRowsFont = false; // data rows get "Times New Roman" 14, not bold

    static LabKind БАК();
    static LabKind ОАК();
    static LabKind ОАМ();
};

// The densitometry kind: a filter of the same shape, without sex, reference values or search.
struct DensitometryKind
{
    QString table = QStringLiteral("Таб_Ден");
    QString fullSql = QStringLiteral("SELECT * FROM Таб_Ден ORDER BY Дата");
};

} // namespace velentor::analysis
