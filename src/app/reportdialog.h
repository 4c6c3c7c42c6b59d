#pragma once

#include "dialogservice.h"
#include "export/report.h"

#include <QDialog>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QListWidget;

namespace velentor::app {

// The file name the save dialog suggests for a report about person made on day:
// «Отчёт для врача — <Имя> — <dd.MM.yyyy>.pdf».
QString reportFileName(const QString& person, const QDate& day);

// Asks what goes into the report for the doctor: the person, the period, the sections (all ticked at the start)
// and indicators to chart even when never out of range. OK stays disabled while no section is ticked.
class ReportDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportDialog(const ReportDialogDefaults& defaults, QWidget* parent = nullptr);

    // What the controls say now; madeAt is left for the caller to set.
    exports::ReportRequest request() const;

    QComboBox* personPicker() const { return m_person; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QCheckBox* sectionBox(exports::ReportSection section) const;
    QListWidget* chartList() const { return m_charts; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    void updateOk();

    QComboBox* m_person = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    std::vector<std::pair<exports::ReportSection, QCheckBox*>> m_sections;
    QListWidget* m_charts = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace velentor::app
