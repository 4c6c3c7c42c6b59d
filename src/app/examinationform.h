#pragma once

#include "analysis/examination.h"
#include "analysis/examinationstore.h"
#include "analysis/referencerange.h"
#include "labsheet/panels.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velentor::store {
class Connection;
}

namespace velentor::app {

class DialogService;

// The examination a save wrote: where the page finds it.
struct SavedExamination
{
    QString person;
    QDate date;
    qint64 rowid = 0;
};

// What the form needs from the page it is opened from.
struct ExaminationFormSetup
{
    DialogService& dialogs;
    store::Connection& connection;
    QString table;    // "Таб_БАК"
    QString kindName; // "БАК", "денситометрия": in the title and the messages
    QStringList persons;
    QString person; // picked at the start; may be empty
    QDate today;
    // What is known of a person's examinations of the kind, read from the file where need be (a scan of the table).
    // Throws store::StoreError.
    std::function<analysis::PersonExaminations(const QString& person)> examinationsOf;
    // The same when the page holds it without reading the file (its whole-table view), else nothing.
    std::function<std::optional<analysis::PersonExaminations>(const QString& person)> examinationsAtHand;
    // Runs once the form has saved and closed: the page shows the new examination.
    std::function<void(const SavedExamination&)> showSaved;
};

// The form for one new examination of one kind: the person, the date, the sex and the kind's indicators, each with
// a value field and the normal range for the sex; the last examination's indicators first. «Сохранить» writes one
// row with the filled values, or adds them into the empty cells of that day's row when the user chooses so.
class ExaminationForm : public QDialog
{
    Q_OBJECT
public:
    ExaminationForm(ExaminationFormSetup setup, QWidget* parent);

    QComboBox* nameField() const { return m_name; }
    QLineEdit* dateField() const { return m_date; }
    QComboBox* sexField() const { return m_sex; }
    QLineEdit* filterField() const { return m_filter; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* notice() const { return m_notice; }
    // The value field of an indicator, or nullptr.
    QLineEdit* valueField(const QString& indicator) const;
    // The indicators in the order the list shows them, and those the filter leaves in sight.
    QStringList listedIndicators() const;
    QStringList shownIndicators() const;
    bool hasTypedValues() const;
    // False until the person's examinations are read: when the page did not hold them, the form shows at once and
    // reads them from the file right after its first paint, then lists their panel first and takes their sex.
    bool isReady() const { return !m_loadPending; }

    // The laboratory's sheet (examinationformsheet.cpp): the panel picker, its editing, and a sheet pasted or
    // opened as a PDF into the fields, marked as pasted, for the user to check before «Сохранить». None of them on
    // densitometry.
    QComboBox* panelPicker() const { return m_panelPicker; }
    QPushButton* pasteSheetButton() const { return m_pasteSheet; }
    QPushButton* openSheetButton() const { return m_openSheet; }
    QPushButton* savePanelButton() const { return m_savePanel; }
    QPushButton* editPanelButton() const { return m_editPanel; }
    QListWidget* leftLinesList() const { return m_leftLines; }
    bool isPasted(const QString& indicator) const;
    void pasteSheet();
    void openSheetPdf();
    void applySheet(const QString& text);

    // «Сохранить»: checks, asks where needed, writes, closes and lets the page show the examination.
    void save();
    // Closing: asks before typed values are dropped.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct IndicatorRow
    {
        analysis::IndicatorColumn column;
        QString site; // densitometry: the measured site
        QLabel* name = nullptr;
        QLineEdit* value = nullptr;
        QLabel* norm = nullptr;
        QLabel* flag = nullptr;
    };
    struct Heading
    {
        QLabel* label = nullptr;
        int first = 0; // rows of m_order under it: [first, end)
        int end = 0;
        bool major = false; // a group's heading, not a site's
    };

    void buildHeader();
    void buildList();
    // Lays the rows out in the order of the known panel, with their headings, and sets the tab chain.
    void arrangeList();
    void applyFilter();
    void updateRow(IndicatorRow& row);
    void updateNorms();
    void personEdited();
    void dateEdited();
    void say(const QString& text);
    void focusNextValue(QWidget* from);
    analysis::PersonExaminations& knowledgeOf(const QString& person);
    void saveChecked();
    analysis::Examination collect(const QString& person, const QDate& date, const QString& sex) const;
    QString sexText() const;
    void buildSheetControls(QGridLayout* head);
    void buildLeftLines(QVBoxLayout* outer);
    void fillPanelPicker(qint64 select);
    void panelPicked();
    void saveOrderAsPanel();
    void editPanel();
    void openPanelEditor(const labsheet::Panel& panel);
    bool usesPanel() const;
    QString panelHeading() const;
    QStringList panelOrderedIndicators(int* first) const;

    ExaminationFormSetup m_setup;
    bool m_densitometry = false;
    analysis::ReferenceRanges m_ranges;
    analysis::PersonExaminations m_known;
    bool m_knowledgeLoaded = false;
    QComboBox* m_name = nullptr;
    QLineEdit* m_date = nullptr;
    QComboBox* m_sex = nullptr;
    QLineEdit* m_filter = nullptr;
    QLabel* m_normHeading = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QGridLayout* m_grid = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QList<IndicatorRow> m_rows; // in the table's order
    QList<int> m_order;         // indices into m_rows, as listed
    QList<Heading> m_headings;
    QString m_arrangedFor; // the person whose panel the list shows
    bool m_shown = false;
    bool m_loadPending = false;
    bool m_loadQueued = false;
    QComboBox* m_panelPicker = nullptr;
    QPushButton* m_editPanel = nullptr;
    QPushButton* m_savePanel = nullptr;
    QPushButton* m_pasteSheet = nullptr;
    QPushButton* m_openSheet = nullptr;
    QLabel* m_leftCaption = nullptr;
    QListWidget* m_leftLines = nullptr;
    QList<labsheet::Panel> m_panels;
    labsheet::Panel m_panel; // the picked panel; none: the last examination's indicators first
    QSet<QString> m_pasted;
};

} // namespace velentor::app
