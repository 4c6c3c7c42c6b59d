#pragma once

#include "app/dialogservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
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
        actLikeAModalBox(text);
    }
    void information(const QString& text) override
    {
        boxes.push_back({"information", text, {}});
        actLikeAModalBox(text);
    }
    void plain(const QString& text) override
    {
        boxes.push_back({"plain", text, {}});
        actLikeAModalBox(text);
    }
    void errorReport(const QString& message, const QString& detail = {}) override
    {
        boxes.push_back({"error", message, detail});
        actLikeAModalBox(message);
    }
    bool confirm(const QString& text) override
    {
        boxes.push_back({"confirm", text, {}});
        actLikeAModalBox(text);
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
        actLikeAModalBox(text);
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

    // A real modal box runs its own event loop and takes the keyboard: queued events (an editor's commit, a timer,
    // a file watcher) run inside it, and an open cell editor loses the focus. So each box is shown for real, as a
    // modal message box, and answered with the Enter key once it has the keyboard; the scripted answer follows.
    bool modalBoxes = true;
    int modalBoxesShown = 0;
    void actLikeAModalBox(const QString& text)
    {
        if (!modalBoxes || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        ++modalBoxesShown;
        const QPointer<QWidget> previous = QApplication::activeWindow();
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velentor"), text, QMessageBox::Ok, previous.data());
        QPointer<QMessageBox> guard(&box);
        auto tries = std::make_shared<int>(0);
        auto answer = std::make_shared<std::function<void()>>();
        *answer = [guard, tries, answer] {
            if (!guard)
                return;
            // Keys go to the box once it is the active window, as a user's would.
            if (QApplication::activeWindow() != guard.data() && ++*tries < 50) {
                QTimer::singleShot(2, guard.data(), *answer);
                return;
            }
            QWidget* target = guard->focusWidget() ? guard->focusWidget() : guard.data();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
            if (guard)
                QApplication::sendEvent(guard->focusWidget() ? guard->focusWidget() : guard.data(), &release);
            if (guard && guard->isVisible())
                guard->done(QMessageBox::Ok);
        };
        QTimer::singleShot(0, &box, *answer);
        box.exec();
        *answer = nullptr; // the lambda holds itself: break the cycle
        // The window manager gives the keyboard back to the window the box came from.
        if (previous) {
            previous->activateWindow();
            QApplication::setActiveWindow(previous);
        }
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
