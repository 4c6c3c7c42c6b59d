/*
 * Shows modal boxes and dialogs with Qt widgets and hands the user's answer back as a plain value.
 * Each method builds its dialog on the stack over m_parent, runs exec() and reads the result
 * before the dialog is destroyed on return. exec() blocks the caller but spins a nested event
 * loop, so timers and queued events still run while a box is open. The message boxes pass their
 * text through withLineBreaks first, while file, password and report dialogs return an empty
 * optional unless they were accepted. The only shared state is m_parent; while it is null the
 * dialogs open as windows without a parent.
 */
#include "dialogservice.h"

#include "reportdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velentor::app {

namespace {
// Pairs must be replaced before lone "\r": in the other order "a\r\nb" would become "a\n\nb", with
// a blank line between. As written, "a\r\nb\rc" gives "a\nb\nc".
QString withLineBreaks(QString text)
{
    // Texts are written with "\r" for a line break.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

void QtDialogService::warning(const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), withLineBreaks(text),
                    QMessageBox::Yes, m_parent);
    // Setting a detailed text makes the box show a button that unfolds it, so the text is set only
    // when there is some.
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

void QtDialogService::information(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), withLineBreaks(text),
                    QMessageBox::Yes, m_parent);
    box.exec();
}

void QtDialogService::plain(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), withLineBreaks(text), QMessageBox::Ok,
                    m_parent);
    box.exec();
}

void QtDialogService::errorReport(const QString& message, const QString& detail)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), withLineBreaks(message),
                    QMessageBox::Ok, m_parent);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

bool QtDialogService::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), withLineBreaks(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // Enter answers No, and so does Escape, since No is the button Qt takes for it here; only an
    // explicit Yes gives true.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<int> QtDialogService::choose(const QString& text, const QStringList& answers)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), withLineBreaks(text),
                    QMessageBox::NoButton, m_parent);
    // Filled in the order of answers, so a position in this list is also the index returned to the
    // caller.
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers) {
        QPushButton* b = box.addButton(answer, QMessageBox::ActionRole);
        b->setAccessibleName(answer);
        buttons << b;
    }
    // The guard keeps constFirst() and constLast() off an empty list. The escape button is named
    // explicitly because Qt does not pick one by itself among several buttons of ActionRole. With
    // three answers Enter starts on index 0, and Escape or closing the box gives 2.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.constFirst()));
        box.setEscapeButton(buttons.constLast());
    }
    box.exec();
    // With custom buttons the value of exec() does not identify the answer, so the clicked button
    // is looked up instead. A button that is not in the list, such as the OK that Qt adds to a box
    // without buttons, gives -1 and so no answer.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        return std::nullopt;
    return static_cast<int>(chosen);
}

std::optional<QString> QtDialogService::saveFile(const SaveFileRequest& request)
{
    QFileDialog dialog(m_parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name of an existing file comes back without a question, so asking before overwriting is
    // left to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogService::openFile(const OpenFileRequest& request)
{
    QFileDialog dialog(m_parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog accepts only a single file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<PasswordAnswer> QtDialogService::askPassword(const QString& prompt, bool offerRemember)
{
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAccessibleName(QStringLiteral("Пароль базы данных"));
    label->setBuddy(edit);
    auto* remember = new QCheckBox(QStringLiteral("Запомнить пароль в хранилище паролей системы"), &dialog);
    remember->setVisible(offerRemember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(remember);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The widgets are children of the dialog, so their values are copied out here. An empty
    // password confirmed with OK is still an answer, distinct from the empty optional of a cancel.
    // Remember stays false whenever the box was not offered.
    return PasswordAnswer{edit->text(), offerRemember && remember->isChecked()};
}

std::optional<NewPasswordAnswer> QtDialogService::askNewPassword(const QString& prompt, bool offerRemember,
                                                                 const QString& suggested)
{
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(&dialog);
    // Puts the label and its field into the layout at once, so the order of the calls is the order
    // on screen.
    const auto addMasked = [&](const QString& text, const QString& accessible) {
        auto* label = new QLabel(text, &dialog);
        auto* edit = new QLineEdit(&dialog);
        edit->setEchoMode(QLineEdit::Password);
        edit->setAccessibleName(accessible);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        return edit;
    };
    QLineEdit* first = addMasked(prompt, QStringLiteral("Новый пароль базы данных"));
    QLineEdit* second = addMasked(QStringLiteral("Тот же пароль ещё раз:"), QStringLiteral("Новый пароль ещё раз"));
    // Both fields get the suggestion, so pressing OK without typing returns two equal texts.
    first->setText(suggested);
    second->setText(suggested);
    auto* remember = new QCheckBox(QStringLiteral("Запомнить пароль в хранилище паролей системы"), &dialog);
    remember->setVisible(offerRemember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(remember);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The two texts are returned as typed, without being compared; a mismatch still counts as an
    // accepted dialog.
    return NewPasswordAnswer{first->text(), second->text(), offerRemember && remember->isChecked()};
}

std::optional<report::ReportRequest> QtDialogService::askReport(const ReportDialogDefaults& defaults)
{
    ReportDialog dialog(defaults, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.request();
}

} // namespace velentor::app
