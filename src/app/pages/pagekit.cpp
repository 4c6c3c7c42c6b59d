/*
 * Builds the ready-named controls and rows that pages and the panel editor are put together from.
 * The widgets get a Qt parent on creation, so callers use the returned pointers without deleting
 * them. Indicator pickers follow one convention: the «все показатели» entry carries a mark in its
 * item data, and the reading functions test that mark to leave the entry out. Larger helpers such
 * as the entry row are composed from the small ones. Tab widgets also get an event filter that
 * refits the caption font as the width changes.
 */
#include "pagekit.h"

#include "app/guard.h"
#include "app/icons.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace velentor::app {

void runPageHandler(const PageContext& context, const std::function<void()>& handler)
{
    runGuarded(context.dialogs, handler);
}

// The font comes in by value, so the caller's own font stays as it was. Qt takes whole pixels
// here, so 17.5 becomes 18. Bold is set either way: leaving the argument out clears the bold of a
// font that had it.
QFont sized(QFont f, qreal pixels, bool bold)
{
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    return f;
}

QDateEdit* makeDateEdit(const QString& name, const QString& accessible, const QDate& date, QWidget* parent)
{
    auto* e = new QDateEdit(date, parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Raising the minimum also moves the value: a date before 1900 passed in shows as 01.01.1900.
    e->setMinimumDate(QDate(1900, 1, 1));
    return e;
}

QComboBox* makeCombo(const QString& name, const QString& accessible, const QString& hint, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setAccessibleName(accessible);
    if (!hint.isEmpty())
        c->setToolTip(hint);
    // Qt's screen-reader bridge gives a picker's chosen entry as its name, so the caption would be lost after a
    // pick: the description carries the caption with the chosen entry (and a label beside the picker names it as
    // its buddy, which the bridge sends as a labelled-by relation).
    const auto describe = [c] {
        // The caption is read anew on each call, so a changed accessible name appears in the
        // description from the next change of choice on.
        const QString caption = c->accessibleName();
        c->setAccessibleDescription(c->currentIndex() < 0
                                        ? caption + QStringLiteral(" — ничего не выбрано")
                                        : caption + QStringLiteral(" — выбрано: ") + c->currentText());
    };
    // A new picker has no entries and has sent no signal yet, so the first description, «ничего не
    // выбрано», is written by hand.
    describe();
    QObject::connect(c, &QComboBox::currentIndexChanged, c, describe);
    // The index signal alone is not enough: in an editable picker typing alters the text without
    // moving the index. The text signal alone would miss a move between two entries with the same
    // text.
    QObject::connect(c, &QComboBox::currentTextChanged, c, describe);
    return c;
}

namespace {

// Marks the «все показатели» entry, so that an indicator column of that name would still be one.
const QString kAllIndicatorsMark = QStringLiteral("все показатели");

// The test goes by item data, not by the visible text. An entry added without data gives an empty
// string here and so counts as an ordinary indicator, whatever its text.
bool isAllIndicatorsEntry(const QComboBox* picker, int index)
{
    return index >= 0 && picker->itemData(index).toString() == kAllIndicatorsMark;
}

} // namespace

QString allIndicatorsText()
{
    return QStringLiteral("все показатели");
}

void addAllIndicatorsEntry(QComboBox* picker)
{
    picker->insertItem(0, allIndicatorsText(), kAllIndicatorsMark);
}

QString pickedIndicator(const QComboBox* picker)
{
    // Index -1 and the marked entry both give an empty string, so a caller cannot tell them apart
    // and treats both as no single indicator.
    const int index = picker->currentIndex();
    if (index < 0 || isAllIndicatorsEntry(picker, index))
        return {};
    return picker->currentText();
}

QStringList indicatorItems(const QComboBox* picker)
{
    QStringList items;
    for (int i = 0; i < picker->count(); ++i)
        if (!isAllIndicatorsEntry(picker, i))
            items << picker->itemText(i);
    return items;
}

QLineEdit* makeLineEdit(const QString& name, const QString& accessible, QWidget* parent, const QString& text)
{
    auto* e = new QLineEdit(parent);
    // The limit has to be raised before the text is set, because setText cuts the text to the
    // limit in force at that moment.
    e->setMaxLength(INT_MAX);
    e->setText(text);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    return e;
}

QToolButton* makeToolButton(const QString& name, const QString& accessible, const QString& hint,
                            QStyle::StandardPixmap icon, QWidget* parent, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setToolTip(hint);
    b->setIcon(standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    if (!text.isEmpty()) {
        b->setText(text);
        // The text is stored on the button but not drawn: only the icon shows in the 40 × 40
        // square.
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    b->setFixedSize(40, 40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton* makeButton(const QString& name, const QString& text, const QString& accessible, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* makeLabel(const QString& text, QWidget* parent, const QString& name)
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

void addPageTo(QTabWidget* tabs, QWidget* page, const QString& name, const QString& caption)
{
    page->setObjectName(name);
    tabs->addTab(page, caption);
}

QWidget* addPage(QTabWidget* tabs, const QString& name, const QString& caption)
{
    // With four arguments this resolves to the template in the header, with Page as QWidget, so
    // plain pages and pages of their own class are named and added by the same code.
    return addPage(tabs, new QWidget(tabs), name, caption);
}

// The page must have its object name already, since the scroll area's name is made from it, and
// must have no layout yet, since Qt refuses a second one. Adding the page through addPage first
// meets the naming rule.
QWidget* scrollingBody(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("_прокрутка"));
    area->setFrameShape(QFrame::NoFrame);
    // The body stretches with the area while there is room and stops shrinking at its minimum
    // size, which is when the scroll bars appear.
    area->setWidgetResizable(true);
    auto* body = new QWidget(area);
    area->setWidget(body);
    outer->addWidget(area);
    return body;
}

void designedWidth(QWidget* field, int width, int minimum)
{
    // The smaller of the two keeps the minimum from exceeding the maximum. With the default
    // minimum of 200, a width of 400 gives a range of 200 to 400, while a width of 150 gives 150
    // for both and so a fixed field.
    field->setMinimumWidth(std::min(width, minimum));
    field->setMaximumWidth(width);
    field->setSizePolicy(QSizePolicy::Expanding, field->sizePolicy().verticalPolicy());
}

namespace {

// Keeps every caption of a tab bar in sight: at the designed size where the tabs have room, smaller on a narrow
// window (a laptop screen) rather than some captions scrolled out of sight behind the bar's arrows.
class CaptionFit : public QObject
{
public:
    CaptionFit(QTabWidget* tabs, int designed) : QObject(tabs), m_tabs(tabs), m_designed(designed)
    {
        tabs->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The stored width starts at -1, so the first resize fits the captions; later resizes that
        // change just the height are skipped.
        if (watched == m_tabs && event->type() == QEvent::Resize && m_tabs->width() != m_fittedWidth)
            fit();
        // False lets the tab widget handle the event itself; true would swallow the resize and
        // leave its contents unarranged.
        return false;
    }

private:
    void fit()
    {
        m_fittedWidth = m_tabs->width();
        QTabBar* bar = m_tabs->tabBar();
        constexpr int smallest = 12;
        // Each fit starts again from the designed size, so captions grow back when the window
        // widens. With a designed size of 16 the sizes tried are 16, 15, 14, 13 and 12, stopping
        // at the first whose bar fits. If even 12 is too wide, the font stays at 12.
        for (int pixels = m_designed; pixels >= smallest; --pixels) {
            bar->setFont(sized(bar->font(), pixels));
            if (bar->sizeHint().width() <= m_fittedWidth)
                break;
        }
    }

    QTabWidget* m_tabs;
    int m_designed;
    int m_fittedWidth = -1;
};

} // namespace

QTabWidget* makeTabs(const QString& name, qreal captionSize, QWidget* parent)
{
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(name);
    tabs->tabBar()->setFont(sized(tabs->font(), captionSize));
    tabs->setDocumentMode(true);
    // No pointer is kept: the tab widget is the filter's parent and deletes it along with itself.
    new CaptionFit(tabs, qRound(captionSize));
    return tabs;
}

EntryRow makeEntryRow(const QString& panelName, const QString& findBoxName, const QString& findButtonName,
                      const QString& addButtonName, const QString& what, QWidget* parent)
{
    EntryRow r{};
    r.panel = new QWidget(parent);
    r.panel->setObjectName(panelName);
    // With zero margins, 44 pixels hold the 40-pixel buttons; a taller button needs this height
    // raised too.
    r.panel->setFixedHeight(44);
    auto* h = new QHBoxLayout(r.panel);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Найти:"), r.panel);
    label->setFixedWidth(100);
    h->addWidget(label);
    r.findBox = makeLineEdit(findBoxName, what + QStringLiteral(": текст для поиска"), r.panel);
    r.findBox->setFixedWidth(709);
    label->setBuddy(r.findBox);
    h->addWidget(r.findBox);
    r.findButton = makeToolButton(findButtonName, what + QStringLiteral(": найти"), QStringLiteral("Ввести"),
                                  QStyle::SP_FileDialogContentsView, r.panel, QStringLiteral("Найти"));
    h->addWidget(r.findButton);
    h->addStretch(1);
    r.addButton = makeToolButton(addButtonName, what + QStringLiteral(": ввести запись"), QStringLiteral("Ввести"),
                                 QStyle::SP_DialogSaveButton, r.panel, QStringLiteral("Ввести"));
    h->addWidget(r.addButton);
    return r;
}

QGroupBox* makeControlPanel(const QString& name, QWidget* parent)
{
    auto* g = new QGroupBox(QStringLiteral("Панель управления:"), parent);
    g->setObjectName(name);
    g->setFixedHeight(281);
    QFont f = g->font();
    f.setPixelSize(22);
    g->setFont(f);
    return g;
}

// The layout is returned without a parent, so the caller must add it to another layout. The label
// sets 16 pixels itself because it would otherwise inherit its parent's font, such as the 22
// pixels of the control panel.
QHBoxLayout* captioned(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* h = new QHBoxLayout();
    auto* label = new QLabel(caption, parent);
    label->setFixedWidth(100);
    label->setBuddy(field);
    QFont f = label->font();
    f.setPixelSize(16);
    label->setFont(f);
    h->addWidget(label);
    // The field takes the room up to its designed width, the blank after it the rest.
    h->addWidget(field, 1);
    h->addStretch(0);
    return h;
}

} // namespace velentor::app
