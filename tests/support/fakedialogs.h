#pragma once

#include "app/dialogservice.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace velentor::testing {

// Records every box and dialog the program shows and answers from a script.
class FakeDialogs : public app::DialogService
{
public:
    struct Box
    {
        QString kind; // "warning", "information", "plain", "error", "confirm", "choose", "save", "password",
                      // "newpassword", "report", "open"
        QString text;
        QString detail;
    };

    void warning(const QString& text, const QString& detail = {}) override
    {
        boxes.push_back({"warning", text, detail});
    }
    void information(const QString& text) override { boxes.push_back({"information", text, {}}); }
    void plain(const QString& text) override { boxes.push_back({"plain", text, {}}); }
    void errorReport(const QString& message, const QString& detail = {}) override
    {
        boxes.push_back({"error", message, detail});
    }
    bool confirm(const QString& text) override
    {
        boxes.push_back({"confirm", text, {}});
        if (!confirmAnswers.empty()) {
            const bool answer = confirmAnswers.front();
            confirmAnswers.pop_front();
            return answer;
        }
        return confirmAnswer;
    }
    // Records the question with its answers (detail: the answers joined by '|') and answers with the next scripted
    // index; nothing scripted left is the user closing the box.
    std::optional<int> choose(const QString& text, const QStringList& answers) override
    {
        boxes.push_back({"choose", text, answers.join(QLatin1Char('|'))});
        std::optional<int> answer;
        if (!chooseAnswers.empty()) {
            answer = chooseAnswers.front();
            chooseAnswers.pop_front();
        }
        return answer;
    }
    std::optional<QString> saveFile(const app::SaveFileRequest& request) override
    {
        boxes.push_back({"save", request.title, request.fileName});
        lastSaveRequest = request;
        std::optional<QString> answer;
        if (!saveAnswers.empty()) {
            if (saveAnswers.front().has_value())
                answer.emplace(*saveAnswers.front());
            saveAnswers.pop_front();
        }
        return answer;
    }
    std::optional<QString> openFile(const app::OpenFileRequest& request) override
    {
        boxes.push_back({"open", request.title, request.folder});
        lastOpenRequest = request;
        std::optional<QString> answer;
        if (!openAnswers.empty()) {
            if (openAnswers.front().has_value())
                answer.emplace(*openAnswers.front());
            openAnswers.pop_front();
        }
        return answer;
    }
    std::optional<app::PasswordAnswer> askPassword(const QString& prompt, bool) override
    {
        boxes.push_back({"password", prompt, {}});
        if (!passwordAnswers.empty()) {
            const std::optional<QString> next = passwordAnswers.front();
            passwordAnswers.pop_front();
            if (!next)
                return std::nullopt;
            return app::PasswordAnswer{*next, rememberAnswer};
        }
        if (!passwordAnswer)
            return std::nullopt;
        return app::PasswordAnswer{*passwordAnswer, rememberAnswer};
    }
    std::optional<app::NewPasswordAnswer> askNewPassword(const QString& prompt, bool,
                                                         const QString& suggested = {}) override
    {
        boxes.push_back({"newpassword", prompt, {}});
        suggestedPasswords.push_back(suggested);
        std::optional<app::NewPasswordAnswer> answer;
        if (!newPasswordAnswers.empty()) {
            answer = newPasswordAnswers.front();
            newPasswordAnswers.pop_front();
        }
        return answer;
    }

    // Answers with the next scripted request; a scripted nothing, or none left, is the user cancelling.
    std::optional<report::ReportRequest> askReport(const app::ReportDialogDefaults& defaults) override
    {
        boxes.push_back({"report", defaults.person, {}});
        lastReportDefaults = defaults;
        std::optional<report::ReportRequest> answer;
        if (!reportAnswers.empty()) {
            answer = reportAnswers.front();
            reportAnswers.pop_front();
        }
        return answer;
    }

    QStringList texts(const QString& kind = {}) const
    {
        QStringList out;
        for (const Box& b : boxes)
            if (kind.isEmpty() || b.kind == kind)
                out << b.text;
        return out;
    }
    void clear() { boxes.clear(); }

    QList<Box> boxes;
    bool confirmAnswer = true;
    std::deque<bool> confirmAnswers;                // answered in turn before confirmAnswer
    std::deque<std::optional<int>> chooseAnswers;   // the answer chosen, in turn; nullopt: the box closed
    std::deque<std::optional<QString>> saveAnswers; // nullopt: the user cancels
    std::optional<app::SaveFileRequest> lastSaveRequest;
    std::deque<std::optional<QString>> openAnswers; // nullopt: the user cancels
    std::optional<app::OpenFileRequest> lastOpenRequest;
    std::optional<QString> passwordAnswer;
    // When set, answers the password prompts in turn before passwordAnswer (nullopt: cancelled).
    std::deque<std::optional<QString>> passwordAnswers;
    QStringList suggestedPasswords; // what each new-password dialog started with
    bool rememberAnswer = false;    // the "remember" box of the password dialogs
    // Answers to the new-password dialog in turn (password, repeated, remember); nullopt or none left: cancelled.
    std::deque<std::optional<app::NewPasswordAnswer>> newPasswordAnswers;
    std::deque<std::optional<report::ReportRequest>> reportAnswers;
    std::optional<app::ReportDialogDefaults> lastReportDefaults;
};

} // namespace velentor::testing
