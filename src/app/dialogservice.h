#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace velentor::app {

struct SaveFileRequest
{
    QString title;
    QString fileName;
    QString filter;
    QString folder;
};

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
    // The chosen file, or nothing when cancelled.
    virtual std::optional<QString> saveFile(const SaveFileRequest& request) = 0;
    // Masked password prompt, or nothing when cancelled.
    virtual std::optional<PasswordAnswer> askPassword(const QString& prompt, bool offerRemember) = 0;
    // Masked prompt for a new password typed twice, or nothing when cancelled.
    virtual std::optional<NewPasswordAnswer> askNewPassword(const QString& prompt, bool offerRemember) = 0;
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
    std::optional<QString> saveFile(const SaveFileRequest& request) override;
    std::optional<PasswordAnswer> askPassword(const QString& prompt, bool offerRemember) override;
    std::optional<NewPasswordAnswer> askNewPassword(const QString& prompt, bool offerRemember) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace velentor::app
