#pragma once

#include "report/request.h"

#include <functional>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QWidget;

namespace velentor::app {

struct SaveFileRequest
{
    QString title;
    QString fileName;
    QString filter;
    QString folder;
};

// A file to open: the same fields, the file must exist.
using OpenFileRequest = SaveFileRequest;

struct PasswordAnswer
{
    QString password;
    bool remember = false;
};

// A new password as typed twice; the caller judges whether the two agree.
struct NewPasswordAnswer
{
    QString password;
    QString repeated;
    bool remember = false;
};

// What the dialog of the report for the doctor starts with.
struct ReportDialogDefaults
{
    QStringList persons; // the names of every kind, each once
    QString person;      // picked at the start when among persons, else the first of them
    QDate from;          // the last two years up to today, at the start
    QDate to;
    QDate today; // the whole history ends on it
    // The earliest date of a person's records in the given sections (invalid when none): where the whole history
    // starts. Asked only when the user chooses the whole history.
    std::function<QDate(const QString& person, const QList<report::ReportSection>& sections)> earliest;
    // The laboratory indicators that may be charted on request: kind name ("БАК") and indicator.
    QList<std::pair<QString, QString>> indicators;
};

// Every message box and file dialog of the program goes through this one service, so tests can answer them.
class DialogService
{
public:
    virtual ~DialogService() = default;
    // Warning box with the single button Yes.
    virtual void warning(const QString& text, const QString& detail = {}) = 0;
    // Information box with the single button Yes.
    virtual void information(const QString& text) = 0;
    // Plain box, no icon, the application's title as caption, button OK.
    virtual void plain(const QString& text) = 0;
    // The default error report of a handler that failed; detail (the reason and the engine's text) goes in the
    // box's details.
    virtual void errorReport(const QString& message, const QString& detail = {}) = 0;
    // Yes/No question; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // A question with its own answers, one button each in the order given; the index of the answer chosen
    // (Escape and closing the box choose the last one), or nothing when no answer was chosen.
    virtual std::optional<int> choose(const QString& text, const QStringList& answers) = 0;
    // The chosen file, or nothing when cancelled.
    virtual std::optional<QString> saveFile(const SaveFileRequest& request) = 0;
    // The chosen existing file, or nothing when cancelled.
    virtual std::optional<QString> openFile(const OpenFileRequest& request) = 0;
    // Masked password prompt, or nothing when cancelled.
    virtual std::optional<PasswordAnswer> askPassword(const QString& prompt, bool offerRemember) = 0;
    // Masked prompt for a new password typed twice, or nothing when cancelled; both fields start with `suggested`.
    virtual std::optional<NewPasswordAnswer> askNewPassword(const QString& prompt, bool offerRemember,
                                                            const QString& suggested = {}) = 0;
    // The report for the doctor: person, dates, sections and charts asked for, or nothing when cancelled.
    virtual std::optional<report::ReportRequest> askReport(const ReportDialogDefaults& defaults) = 0;
};

// The Qt implementation: QMessageBox and QFileDialog on the given parent.
class QtDialogService : public DialogService
{
public:
    void setParent(QWidget* parent) { m_parent = parent; }
    void warning(const QString& text, const QString& detail = {}) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;
    void errorReport(const QString& message, const QString& detail = {}) override;
    bool confirm(const QString& text) override;
    std::optional<int> choose(const QString& text, const QStringList& answers) override;
    std::optional<QString> saveFile(const SaveFileRequest& request) override;
    std::optional<QString> openFile(const OpenFileRequest& request) override;
    std::optional<PasswordAnswer> askPassword(const QString& prompt, bool offerRemember) override;
    std::optional<NewPasswordAnswer> askNewPassword(const QString& prompt, bool offerRemember,
                                                    const QString& suggested = {}) override;
    std::optional<report::ReportRequest> askReport(const ReportDialogDefaults& defaults) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace velentor::app
