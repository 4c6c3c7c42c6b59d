// What the user types reaches the database as typed, and the window says what it cannot do.
#include "windowfixture.h"

#include "store/statement.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace store = velentor::store;
using velentor::testing::WindowFixture;

// Both readers call reopen() and query what it hands back rather than the window's own Connection,
// so an expectation built on them speaks of stored rows and not of what a widget still shows.
class Entry : public WindowFixture
{
protected:
    // The newest row of a journal table, as the file holds it.
    QVariant lastStored(const QString& table, const QString& column)
    {
        // c is declared before st, which is built on it, so the statement is destroyed first and
        // the connection after it.
        auto c = reopen();
        // SQL cannot bind a table or column name as a parameter, so both names are quoted and put
        // into the text. The two-argument arg() fills both places in one pass, so a percent sign
        // in a name is not taken for a place. The newest row is the one with the highest Код.
        store::Statement st(*c, QStringLiteral("SELECT %1 FROM %2 ORDER BY Код DESC LIMIT 1")
                                    .arg(store::quoteIdentifier(column), store::quoteIdentifier(table)));
        // An empty table gives an invalid QVariant, which reads as 0.0 or as an empty text, so a
        // comparison with a typed value fails instead of crashing.
        if (!st.step())
            return {};
        return st.columnValue(0);
    }
    qint64 rowCount(const QString& table)
    {
        auto c = reopen();
        store::Statement st(*c, QStringLiteral("SELECT count(*) FROM ") + store::quoteIdentifier(table));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning qint64 cannot do.
        EXPECT_TRUE(st.step());
        return st.columnInt(0);
    }
    // Sends key events instead of calling setValue, so that the box judges the text character by
    // character as it does for a user. Selecting all and pressing Backspace first keeps the
    // previous case's text from mixing with the new one.
    static void typeInto(QAbstractSpinBox* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
};

TEST_F(Entry, AVolumeTypedWithEitherDecimalMarkIsStoredAsTyped)
{
    createDatabase();
    auto& w = connectWindow();
    w.Закладки_Главные->setCurrentWidget(w.Новообразования);
    w.EditГде->setText(QStringLiteral("шея"));
    struct Case
    {
        const char* typed;
        double stored;
    };
    const Case cases[] = {{"99.5", 99.5}, {"99,5", 99.5}, {"0.25", 0.25}, {",75", 0.75}, {"1234.5", 1234.5},
                          {"7", 7.0},     {"12.", 12.0}};
    // The rows of earlier cases stay in the table; lastStored picks the highest Код, so a case
    // compares with the row it has just entered. ",75" and "12." cover a mark with no digit before
    // it and one with none after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        typeInto(w.NBoxОбём, QString::fromUtf8(c.typed));
        // The box shows what was typed, not a number the locale made of it.
        EXPECT_EQ(w.NBoxОбём->text(), QString::fromUtf8(c.typed));
        w.ВвестиНО->click();
        EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList());
        EXPECT_DOUBLE_EQ(lastStored(QStringLiteral("Таб_Новообразования"), QStringLiteral("Объём")).toDouble(),
                         c.stored);
        EXPECT_DOUBLE_EQ(w.NBoxОбём->value(), c.stored);
    }
}

TEST_F(Entry, TheVolumeBoxRefusesWhatIsNoNumberAndEntersNothing)
{
    createDatabase();
    auto& w = connectWindow();
    w.EditГде->setText(QStringLiteral("шея"));
    // Keys that would make the text another number, or none, do not go in.
    const std::pair<const char*, const char*> typing[] = {
        {"9.9.9", "9.99"}, {"12a", "12"}, {"-3", "3"}, {"1,234", "1,23"}, {"1e5", "15"}};
    for (const auto& [typed, shown] : typing) {
        SCOPED_TRACE(typed);
        typeInto(w.NBoxОбём, QString::fromUtf8(typed));
        EXPECT_EQ(w.NBoxОбём->text(), QString::fromUtf8(shown));
    }
    // A group separator: either the box reads the whole number, or the entry is refused; never 1.
    dialogs.clear();
    typeInto(w.NBoxОбём, QStringLiteral("1 000"));
    w.ВвестиНО->click();
    // Two outcomes pass: no row and a message naming the field, or a row holding 1000. A parser
    // that stopped at the blank would store 1 and fail in the second branch.
    if (rowCount(QStringLiteral("Таб_Новообразования")) == 0)
        EXPECT_TRUE(dialogs.texts().value(0).startsWith(QStringLiteral("В поле Объём не число"))) << w.NBoxОбём->text().toStdString();
    else
        EXPECT_DOUBLE_EQ(lastStored(QStringLiteral("Таб_Новообразования"), QStringLiteral("Объём")).toDouble(), 1000);
    // The entry above may have stored a row; the loop below expects a count of 0 after its
    // refusals.
    db().exec(QStringLiteral("DELETE FROM Таб_Новообразования"));

    // What is left that is still no number is refused at the entry, with the box's text named.
    for (const char* left : {"", ",", "."}) {
        SCOPED_TRACE(left);
        dialogs.clear();
        typeInto(w.NBoxОбём, QString::fromUtf8(left));
        w.ВвестиНО->click();
        // The box's text stands between the quotation marks, so for the empty text the message
        // shows «» with nothing inside.
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("В поле Объём не число: «%1».\rВведите объём цифрами, "
                                                              "например 99,5.")
                                                   .arg(QString::fromUtf8(left))});
        EXPECT_EQ(rowCount(QStringLiteral("Таб_Новообразования")), 0);
    }
}

TEST_F(Entry, UnderAnEnglishLocaleTheVolumeBoxReadsBothMarksToo)
{
    // The window is built while English is the default locale. The default belongs to the whole
    // process, so it is set back to Russian right after, before anything is typed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    createDatabase();
    auto& w = connectWindow();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    w.EditГде->setText(QStringLiteral("шея"));
    for (const char* typed : {"99,5", "99.5"}) {
        SCOPED_TRACE(typed);
        typeInto(w.NBoxОбём, QString::fromUtf8(typed));
        w.ВвестиНО->click();
        EXPECT_DOUBLE_EQ(lastStored(QStringLiteral("Таб_Новообразования"), QStringLiteral("Объём")).toDouble(), 99.5);
    }
}

TEST_F(Entry, LongTextsInOneLineBoxesAreTakenWhole)
{
    createDatabase();
    auto& w = connectWindow();
    // Every one-line box of the pages takes any length (the pickers' and number boxes' own editors aside).
    for (QLineEdit* e : w.window.findChildren<QLineEdit*>()) {
        // findChildren also goes down into spin boxes and combo boxes, whose inner editor is a
        // QLineEdit with the box as its parent.
        QWidget* owner = e->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))
            continue;
        // A QLineEdit stops at 32767 characters unless told otherwise. Both texts pasted below are
        // longer than that.
        EXPECT_EQ(e->maxLength(), INT_MAX) << e->objectName().toStdString();
    }

    QString name;
    for (int i = 0; name.size() < 40000; ++i)
        name += QStringLiteral("Аспирин-%1 ").arg(i);
    QGuiApplication::clipboard()->setText(name);
    w.EditНазвание->clear();
    w.EditНазвание->paste();
    // A text already cut by the box would make the check of the stored value meaningless, so the
    // test stops here.
    ASSERT_EQ(w.EditНазвание->text().size(), name.size());
    w.ButtonВвести->click();
    EXPECT_EQ(lastStored(QStringLiteral("Tab_Lek"), QStringLiteral("Название")).toString(), name);

    // The last word lies past character 33000, so a cut at the default length would lose it.
    const QString place = name.left(33000) + QStringLiteral("конец");
    w.EditГде->clear();
    QGuiApplication::clipboard()->setText(place);
    w.EditГде->paste();
    w.ВвестиНО->click();
    EXPECT_EQ(lastStored(QStringLiteral("Таб_Новообразования"), QStringLiteral("Где")).toString(), place);
}

TEST_F(Entry, TheWaitTextIsUpWhileConnectingAndALockedFileSaysSo)
{
    createDatabase();
    auto& w = startWindow();
    // The lock below is released by this same thread after click() returns, so the attempt can end
    // only by giving up; a short timeout keeps that wait brief.
    w.Connection.setBusyTimeout(300);

    // Records whether the wait text was on screen before the file was opened, and gone before the first box.
    struct Watch : QObject
    {
        // Neither pointer has a default value; both are set before the filter is installed.
        velentor::testing::WindowView* view;
        velentor::testing::FakeDialogs* dialogs;
        bool shownBeforeOpen = false;
        int boxesWhenHidden = -1;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // A filter on qApp sees the events of other objects too, so the label is picked out by
            // name and type.
            if (o->objectName() == QStringLiteral("Подождите") && qobject_cast<QLabel*>(o)) {
                if (e->type() == QEvent::Show && !view->Connection.isOpen())
                    shownBeforeOpen = true;
                // -1 means not hidden yet, so the first Hide alone is recorded. A count of 0 then
                // says that no box had been shown when the text went away.
                if (e->type() == QEvent::Hide && boxesWhenHidden < 0)
                    boxesWhenHidden = static_cast<int>(dialogs->boxes.size());
            }
            // False lets the event go on to its receiver; the filter just watches.
            return false;
        }
    } watch;
    watch.view = &w;
    watch.dialogs = &dialogs;
    qApp->installEventFilter(&watch);

    db().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    w.Подключится->click();
    db().exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(watch.shownBeforeOpen);
    EXPECT_EQ(watch.boxesWhenHidden, 0);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Не удалось подключится."));
    EXPECT_TRUE(dialogs.boxes[0].detail.contains(QStringLiteral("занят другой программой")))
        << dialogs.boxes[0].detail.toStdString();
    EXPECT_FALSE(w.isOpenState());
    EXPECT_TRUE(w.Подождите->isHidden());

    // Once the file is free the same button connects, the wait text again up only meanwhile.
    watch.shownBeforeOpen = false;
    // Back to "not hidden yet", or the value of the failed attempt would stand for the second one.
    watch.boxesWhenHidden = -1;
    dialogs.clear();
    w.Подключится->click();
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.shownBeforeOpen);
    EXPECT_EQ(watch.boxesWhenHidden, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
    EXPECT_TRUE(w.Подождите->isHidden());
}

TEST_F(Entry, ADatabaseThatCannotBeWrittenIsSaidOnceRightAfterConnecting)
{
    struct Case
    {
        const char* what;
        bool folder;
        QString named;
    };
    // Root passes file rights, so there the file and folder stay writable whatever their mode says.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: file rights do not apply";
    createDatabase();
    const QString file = QDir::toNativeSeparators(databasePath());
    const QString folder = QDir::toNativeSeparators(dataFolder());
    const Case cases[] = {{"read-only file", false, QStringLiteral("Файл «%1» открыт только для чтения").arg(file)},
                          {"read-only folder", true, QStringLiteral("В папку «%1» запись запрещена").arg(folder)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = QFile::encodeName(c.folder ? dataFolder() : databasePath());
        // Mode 0444 shuts the file itself. Mode 0555 leaves the file writable but forbids new
        // files in the folder, where SQLite creates its journal beside the database.
        ASSERT_EQ(::chmod(path.constData(), c.folder ? 0555 : 0444), 0);
        dialogs.clear();
        connectWindow();
        // The texts are copied and the rights given back before the first ASSERT, so a failing
        // case does not leave the folder locked.
        const QStringList told = dialogs.texts();
        ::chmod(path.constData(), c.folder ? 0755 : 0600);
        ASSERT_EQ(told.size(), 2) << told.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(told[0], QStringLiteral("Соединение установлено."));
        EXPECT_TRUE(told[1].startsWith(QStringLiteral("Базу данных можно только читать"))) << told[1].toStdString();
        EXPECT_TRUE(told[1].contains(c.named)) << told[1].toStdString();
    }

    // A writable database says nothing more.
    dialogs.clear();
    // Both modes were restored in the loop, so the connection message stands alone here.
    connectWindow();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Соединение установлено.")});
}

} // namespace
