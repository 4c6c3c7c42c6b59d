#pragma once

#include "dialogservice.h"
#include "report/request.h"

#include <QDialog>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QListWidget;
class QPushButton;

namespace velentor::app {

// The file name the save dialog suggests for a report about person made on day:
// «Отчёт для врача — <Имя> — <dd.MM.yyyy>.pdf».
QString reportFileName(const QString& person, const QDate& day);

// Asks what goes into the report for the doctor: the person, the period (the last two years at the start; one
// click gives the whole history), the sections (all ticked at the start) and indicators to chart even when never
// out of range. OK stays disabled while no section is ticked.
class ReportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDialog(const ReportDialogDefaults& defaults, QWidget* parent = nullptr);

    // What the controls say now; madeAt is left for the caller to set.
    report::ReportRequest request() const;

    QComboBox* personPicker() const { return m_person; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QCheckBox* sectionBox(report::ReportSection section) const;
    QListWidget* chartList() const { return m_charts; }
    QDialogButtonBox* buttons() const { return m_buttons; }
    QPushButton* wholeHistoryButton() const { return m_wholeHistory; }
    QPushButton* lastYearsButton() const { return m_lastYears; }

private:
    void updateOk();
    void showWholeHistory();
    void showLastYears();
    QDate today() const;

    QComboBox* m_person = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    std::vector<std::pair<report::ReportSection, QCheckBox*>> m_sections;
    QListWidget* m_charts = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_wholeHistory = nullptr;
    QPushButton* m_lastYears = nullptr;
    ReportDialogDefaults m_defaults;
};

} // namespace velentor::app
