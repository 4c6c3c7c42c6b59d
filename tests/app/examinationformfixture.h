#pragma once
// The window with a small family's examinations, for driving the form for a new examination as a family does.
#include "../analysis/analysistestsupport.h"

#include "analysis/referencerange.h"
#include "app/examinationform.h"
#include "app/rangeflags.h"
#include "store/errorreason.h"
#include "store/statement.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QPointer>
#include <QShortcut>
#include <QTest>

// Failures show texts as texts.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace velentor::testing {

using app::ExaminationForm;

inline const QString kBak = QStringLiteral("Таб_БАК");
inline const QString kOlga = QStringLiteral("Ольга Петрова");
inline const QString kGlucose = QStringLiteral("Глюкоза");
inline const QString kUrea = QStringLiteral("Мочевина");
inline const QString kAlbumin = QStringLiteral("Альбумин");

class ExaminationFormTest : public AnalysisFixture
{
protected:
    // Two examinations of Ольга (the latest a woman's with two values) and one of Борис.
    void addFamily()
    {
        addRows(kBak, {{kOlga, day(2024, 3, 1), QStringLiteral("м"), {{kAlbumin, 41.0}}},
                       {kOlga, day(2025, 6, 1), QStringLiteral("ж"), {{kGlucose, 5.0}, {kUrea, 4.0}, {kAlbumin, 0.0}}},
                       {QStringLiteral("Борис"), day(2025, 7, 1), QStringLiteral("м"), {{kAlbumin, 45.0}}}});
    }

    // Makes w the window the keyboard types into, as the window system would on showing it.
    static void activate(QWidget* w)
    {
        w->activateWindow();
        QElapsedTimer t;
        t.start();
        while (QApplication::activeWindow() != w && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QApplication::activeWindow(), w);
    }
    // The form in sight, if one is.
    ExaminationForm* form() const
    {
        for (ExaminationForm* f : window->findChildren<ExaminationForm*>())
            if (f->isVisible())
                return f;
        return nullptr;
    }
    // Presses Ctrl+N in the window; the form it opened, in front and ready (the person's examinations read).
    ExaminationForm* openByShortcut()
    {
        activate(window.get());
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        ExaminationForm* f = form();
        if (!f)
            return nullptr;
        activate(f);
        QElapsedTimer t;
        t.start();
        while (!f->isReady() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(f->isReady());
        return f;
    }
    velentor::testing::WindowView& connected()
    {
        auto& w = connectWindow();
        dialogs.clear();
        return w;
    }
    void showBakTable(velentor::testing::WindowView& w)
    {
        w.Закладки_Главные->setCurrentWidget(w.Кровь);
        w.Закладки->setCurrentWidget(w.Таблицы);
        w.ЗакладкиТаблиц->setCurrentWidget(w.БАК);
    }
    // Types into the focused field as the keyboard does, Cyrillic letters included.
    static void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), static_cast<Qt::Key>(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static QString focusedName()
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->accessibleName() : QString();
    }

    // Every row of a table as the file holds it: the non-empty cells by column name, in rowid order.
    QList<QMap<QString, QVariant>> stored(const QString& table)
    {
        auto c = reopen();
        store::Statement st(*c, QStringLiteral("SELECT * FROM %1 ORDER BY _rowid_").arg(store::quoteIdentifier(table)));
        QList<QMap<QString, QVariant>> rows;
        while (st.step()) {
            QMap<QString, QVariant> cells;
            for (int i = 1; i < st.columnCount(); ++i)
                if (!st.columnValue(i).isNull())
                    cells.insert(st.columnName(i), st.columnValue(i));
            rows << cells;
        }
        return rows;
    }
    static QMap<QString, QVariant> cells(const QString& name, const QDate& date, const QString& sex,
                                         const QMap<QString, QVariant>& values)
    {
        QMap<QString, QVariant> c = values;
        c.insert(QStringLiteral("Имя"), name);
        c.insert(QStringLiteral("Дата"), store::dayserial::fromDate(date));
        c.insert(QStringLiteral("Пол"), sex);
        return c;
    }
    static bool sameCells(const QMap<QString, QVariant>& a, const QMap<QString, QVariant>& b)
    {
        if (a.keys() != b.keys())
            return false;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            const QVariant& other = b.value(it.key());
            const bool numbers = it.value().typeId() != QMetaType::QString && other.typeId() != QMetaType::QString;
            if (numbers ? it.value().toDouble() != other.toDouble() : it.value().toString() != other.toString())
                return false;
        }
        return true;
    }
    static std::string text(const QMap<QString, QVariant>& row)
    {
        QStringList parts;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value().toString();
        return parts.join(QLatin1Char(' ')).toStdString();
    }
};

} // namespace velentor::testing
