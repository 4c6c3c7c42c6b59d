#pragma once

#include <QDateTime>
#include <QFont>
#include <QStyle>

#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace velentor::store {
class Connection;
}

namespace velentor::app {

class DialogService;

// What every page needs of the window it sits in.
struct PageContext
{
    DialogService& dialogs;
    store::Connection& connection;
    std::function<void()> layoutTables; // the window's grid layout (УпорядочиваниеТаблиц)
    std::function<QDateTime()> now;
    QDateTime startMoment;
    bool& foundBefore; // the indicator search's flag, shared by every kind
};

// Runs one user-triggered handler of a page inside the guard.
void runPageHandler(const PageContext& context, const std::function<void()>& handler);

// Font sizes are given in device-independent pixels, as the window was designed.
QFont sized(QFont f, qreal pixels, bool bold = false);
QDateEdit* makeDateEdit(const QString& name, const QString& accessible, const QDate& date, QWidget* parent);
// A picker whose accessible description says its caption and which entry is chosen ("БАК: имя — выбрано: …"),
// kept current on every change: its accessible name stays the caption.
QComboBox* makeCombo(const QString& name, const QString& accessible, const QString& hint, QWidget* parent);
// The indicator picker's first entry, which brings the person's full view back.
QString allIndicatorsText();
void addAllIndicatorsEntry(QComboBox* picker);
// The indicator a picker has picked: empty for nothing picked and for its «все показатели» entry.
QString pickedIndicator(const QComboBox* picker);
// The picker's entries that name an indicator (all but «все показатели»).
QStringList indicatorItems(const QComboBox* picker);
// A one-line text box that takes a text of any length whole (a plain QLineEdit cuts it at 32,767 characters).
QLineEdit* makeLineEdit(const QString& name, const QString& accessible, QWidget* parent, const QString& text = {});
QToolButton* makeToolButton(const QString& name, const QString& accessible, const QString& hint,
                            QStyle::StandardPixmap icon, QWidget* parent, const QString& text = {});
QPushButton* makeButton(const QString& name, const QString& text, const QString& accessible, QWidget* parent);
QLabel* makeLabel(const QString& text, QWidget* parent, const QString& name = {});
QTabWidget* makeTabs(const QString& name, qreal captionSize, QWidget* parent);
// Lays page out as a frameless scroll area and returns the widget inside it, which holds the page's controls: on a
// small screen (a 1280 × 720 laptop) a page whose controls do not fit scrolls instead of cutting them off.
QWidget* scrollingBody(QWidget* page);
// Gives a field its designed width where the window has room and lets it narrow to minimum where it has not.
void designedWidth(QWidget* field, int width, int minimum = 200);
// A plain page added to tabs under the object name and caption.
QWidget* addPage(QTabWidget* tabs, const QString& name, const QString& caption);

// The strip with "Найти:", the find box and button at the left and the add button at the right.
struct EntryRow
{
    QWidget* panel;
    QLineEdit* findBox;
    QToolButton* findButton;
    QToolButton* addButton;
};
EntryRow makeEntryRow(const QString& panelName, const QString& findBoxName, const QString& findButtonName,
                      const QString& addButtonName, const QString& what, QWidget* parent);
QGroupBox* makeControlPanel(const QString& name, QWidget* parent);
QHBoxLayout* captioned(const QString& caption, QWidget* field, QWidget* parent);

// Adds a page of its own class to tabs under the object name and caption.
void addPageTo(QTabWidget* tabs, QWidget* page, const QString& name, const QString& caption);
template <typename Page> Page* addPage(QTabWidget* tabs, Page* page, const QString& name, const QString& caption)
{
    addPageTo(tabs, page, name, caption);
    return page;
}

} // namespace velentor::app
