// The journals and the charts of the report: the entries that name the person, printed whole; the reminders still to
// do; the charts of the indicators that need a look, never one of a single point.
#include "reportfixture.h"

namespace velentor::report::test {
namespace {

class JournalsTest : public ReportTest
{
protected:
    const QString anna = QStringLiteral("Анна");
    const QString petrovna = QStringLiteral("Анна Петровна");
    const QString woman = QStringLiteral("ж");
};

TEST_F(JournalsTest, MedicationsAndVisitsListTheEntriesThatNameThePersonWhole)
{
    // Both names are the family's: «Анна» inside «Анна Петровна» is not Анна.
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3, 1), woman, QStringLiteral("Глюкоза"), 5);
    analysisRow(QStringLiteral("Таб_БАК"), petrovna, day(2024, 3, 1), woman, QStringLiteral("Глюкоза"), 5);
    // A visit text of 5,000 characters in lines, ending with a word to find.
    QString longVisit = QStringLiteral("Анна, кардиолог.\r\n");
    for (int i = 0; longVisit.size() < 4980; ++i)
        longVisit +=
            QStringLiteral("пункт%1 рекомендации; ").arg(i) + (i % 7 == 6 ? QStringLiteral("\r\n") : QString());
    longVisit += QStringLiteral("Повторить через год.");
    visit(day(2024, 2, 1), QStringLiteral("анна: ангина"));
    visit(day(2024, 3, 1), QStringLiteral("Анна Петровна, эндокринолог.\r\nТТГ 6,2."));
    visit(day(2024, 4, 1), QStringLiteral("Иван, стоматолог"));
    visit(day(2024, 5, 1), longVisit);
    visit(day(2023, 5, 1), QStringLiteral("Анна: до периода"));
    medication(day(2024, 6, 1), QStringLiteral("Мальтофер"), QStringLiteral("Анна: низкий ферритин"));
    medication(day(2024, 6, 2), QStringLiteral("Эутирокс"), QStringLiteral("Анна Петровна: гипотиреоз"));

    const QString path = write(request(anna));
    const QString text = pdfText(path);
    for (const char* expected :
         {"анна: ангина", "Анна, кардиолог.", "Повторить через год.", "Мальтофер", "Анна: низкий ферритин",
          "записи без имени этого человека: 2", "записи без имени этого человека: 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    for (const char* absent : {"эндокринолог", "стоматолог", "Эутирокс", "до периода"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    // The long text whole: each of its items, in order.
    qsizetype from = 0;
    for (const QString& item : QString(longVisit)
                                   .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                   .split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        const qsizetype at = text.indexOf(item.simplified(), from);
        ASSERT_GE(at, 0) << "lost «" << item.toStdString() << "»";
        from = at + 1;
    }
    expectNoBarePage(path);

    // Анна Петровна's report lists hers, and counts Анна's and Иван's as not hers.
    const QString other = pdfText(write(request(petrovna), QStringLiteral("petrovna.pdf")));
    for (const char* expected :
         {"Анна Петровна, эндокринолог. ТТГ 6,2.", "Эутирокс", "записи без имени этого человека: 3"})
        EXPECT_TRUE(other.contains(QString::fromUtf8(expected))) << expected;
    for (const char* absent : {"ангина", "кардиолог", "ферритин"})
        EXPECT_FALSE(other.contains(QString::fromUtf8(absent))) << absent;
}

TEST_F(JournalsTest, FortyYearsOfRemindersListOnlyWhatIsStillToDo)
{
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3, 1), woman, QStringLiteral("Глюкоза"), 5);
    // A reminder a month for forty years, all done but a few; some still ahead.
    for (int m = 0; m < 480; ++m) {
        const QDate d = QDate(1985, 3, 1).addMonths(m);
        const bool open = m % 97 == 5;
        reminder(store::dayserial::fromDate(d), anna, QStringLiteral("Дело %1").arg(m),
                 open ? QVariant() : QVariant(QStringLiteral("выполнено")));
    }
    reminder(day(2025, 1, 20), anna, QStringLiteral("Просрочено на две недели"));
    reminder(day(2025, 1, 2), anna, QStringLiteral("Просрочено больше месяца"));
    reminder(day(2025, 6, 1), anna, QStringLiteral("Сдать кровь"), QStringLiteral("   "));
    reminder(day(2025, 7, 1), anna, QStringLiteral("Уже сделано"), QStringLiteral("да"));
    const QString path = write(request(anna));
    const QString text = pdfText(path);
    for (const char* expected : {"Просрочено на две недели", "Сдать кровь", "со сроком с 03.01.2025"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    for (const char* absent : {"Дело", "Просрочено больше месяца", "Уже сделано", "выполнено"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_LE(pdfPages(path), 2);
    expectNoBarePage(path);
}

TEST_F(JournalsTest, ChartsOnlyForThreePointsOutOfRangeOrAskedTwelveAtMostMostRecentlyOutFirst)
{
    // Fourteen indicators out of range at the latest of three values, each last out on a later day than the one
    // before; one out of range with two values; one in range, asked for; one asked for with a single value.
    const QStringList indicators = {QStringLiteral("Глюкоза"),
                                    QStringLiteral("Холестерин_общий"),
                                    QStringLiteral("Триглицериды"),
                                    QStringLiteral("АЛТ"),
                                    QStringLiteral("АСТ"),
                                    QStringLiteral("Креатинин"),
                                    QStringLiteral("Мочевина"),
                                    QStringLiteral("Мочевая_кислота"),
                                    QStringLiteral("Билирубин_общий"),
                                    QStringLiteral("Белок_общий"),
                                    QStringLiteral("Альбумин"),
                                    QStringLiteral("Калий"),
                                    QStringLiteral("Натрий"),
                                    QStringLiteral("Кальций_общий")};
    m_db.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET %1").arg([&] {
        QStringList sets;
        for (const QString& i :
             indicators + QStringList{QStringLiteral("Железо"), QStringLiteral("Ферритин"), QStringLiteral("Магний")})
            sets << QStringLiteral("%1 = CASE WHEN Пол LIKE '%min' THEN 1 ELSE 10 END").arg(i);
        return sets.join(QStringLiteral(", "));
    }()));
    for (int k = 0; k < indicators.size(); ++k)
        for (int i = 0; i < 3; ++i)
            analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 2 + i * 3, 1 + k), woman, indicators[k],
                        i == 2 ? 20 + k : 5);
    for (int i = 0; i < 2; ++i)
        analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 6 + i, 28), woman, QStringLiteral("Железо"), 30);
    for (int i = 0; i < 3; ++i)
        analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3 + i, 20), woman, QStringLiteral("Ферритин"), 4);
    analysisRow(QStringLiteral("Таб_БАК"), anna, day(2024, 3, 21), woman, QStringLiteral("Магний"), 4);
    // Densitometry: spine L1 in osteopenia at three examinations (YA and AM in one chart); L2 in range.
    for (int i = 0; i < 3; ++i) {
        store::Statement st(m_db,
                            QStringLiteral("INSERT INTO Таб_Ден (Имя, Дата, Пол, Позв_L1_YA_Тпоказатель, "
                                           "Позв_L1_AM_Тпоказатель, Позв_L2_YA_Тпоказатель) VALUES (?,?,?,?,?,?)"));
        st.bind(1, anna);
        st.bind(2, day(2024, 2 + i * 3, 11) + 0.5); // last out of range between Альбумин and Калий
        st.bind(3, woman);
        st.bind(4, -1.5 - i * 0.1);
        st.bind(5, -1.2);
        st.bind(6, 0.5);
        st.step();
    }
    ReportRequest r = request(anna);
    r.extraCharts = {QStringLiteral("Ферритин"), QStringLiteral("Магний")};
    const QString path = write(r);
    const QString text = pdfText(path);
    const QString tooMany = QStringLiteral("Без графика — в отчёте не больше 12 графиков: ");
    const qsizetype notes = text.indexOf(tooMany);
    ASSERT_GE(notes, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Без графика — меньше 3 измерений за период: БАК: Магний.")))
        << text.toStdString();
    EXPECT_EQ(text.mid(notes + tooMany.size()).section(QLatin1Char('.'), 0, 0),
              QStringLiteral("БАК: Глюкоза; БАК: Холестерин общий; БАК: Триглицериды; БАК: АЛТ"));
    // The charts themselves, in the order they stand.
    const QString drawn = text.mid(text.indexOf(QLatin1Char('.'), notes));
    QStringList candidates = {QStringLiteral("Денситометрия, T-критерий: Позвоночник L1"),
                              QStringLiteral("Денситометрия, T-критерий: Позвоночник L2"),
                              QStringLiteral("БАК: Железо"), QStringLiteral("БАК: Ферритин"),
                              QStringLiteral("БАК: Магний")};
    for (const QString& i : indicators)
        candidates << QStringLiteral("БАК: ") + QString(i).replace(QLatin1Char('_'), QLatin1Char(' '));
    std::vector<std::pair<qsizetype, QString>> found;
    for (const QString& c : candidates)
        if (const qsizetype at = drawn.indexOf(c); at >= 0)
            found.push_back({at, c});
    std::sort(found.begin(), found.end());
    QStringList order;
    for (const auto& f : found)
        order << f.second;
    // Twelve: the asked-for one kept though in range, the rest most recently out of range first, the site's T-scores
    // in one chart; no chart of the two values of Железо or of the single Магний.
    EXPECT_EQ(
        order.join(QLatin1Char('|')).toStdString(),
        QStringList({QStringLiteral("БАК: Кальций общий"), QStringLiteral("БАК: Натрий"), QStringLiteral("БАК: Калий"),
                     QStringLiteral("Денситометрия, T-критерий: Позвоночник L1"), QStringLiteral("БАК: Альбумин"),
                     QStringLiteral("БАК: Белок общий"), QStringLiteral("БАК: Билирубин общий"),
                     QStringLiteral("БАК: Мочевая кислота"), QStringLiteral("БАК: Мочевина"),
                     QStringLiteral("БАК: Креатинин"), QStringLiteral("БАК: АСТ"), QStringLiteral("БАК: Ферритин")})
            .join(QLatin1Char('|'))
            .toStdString());
    EXPECT_TRUE(drawn.contains(QStringLiteral("YA")) && drawn.contains(QStringLiteral("AM")));
    expectNoBarePage(path);
}

} // namespace
} // namespace velentor::report::test
