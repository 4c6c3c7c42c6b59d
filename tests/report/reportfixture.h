#pragma once

// What the report tests share: a small database to fill, and the written PDF read back as text with pdftotext
// (poppler): what a doctor or a screen reader gets.

#include "report/reader.h"
#include "report/reportpdf.h"

#include "store/connection.h"
#include "store/dayserial.h"
#include "store/standardschema.h"
#include "store/statement.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velentor::report::test {

inline QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (poppler-utils) must be installed";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Wrapped lines and table gaps become single blanks, so a phrase is found whatever its line breaks.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The lines of some pages as laid out (-layout keeps a table row on one line), or of all when first is 0.
inline QStringList pdfLines(const QString& pdf, int first = 0, int last = 0)
{
    QStringList args = {QStringLiteral("-layout")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

inline QString pageText(const QString& pdf, int page)
{
    return pdfLines(pdf, page, page).join(QLatin1Char(' ')).simplified();
}

// The cells of the k-th line that starts with the given text: its words, with a flag sign kept with its value and
// a range «3,9 – 6,1» kept whole.
inline QStringList rowCells(const QStringList& lines, const QString& start, int skip = 0)
{
    for (const QString& line : lines) {
        if (!line.trimmed().startsWith(start))
            continue;
        if (skip-- > 0)
            continue;
        static const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
        static const QRegularExpression arrow(QStringLiteral("^[↑↓]+$"));
        QStringList cells;
        const QStringList words = line.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& w : words) {
            const bool joins =
                !cells.isEmpty() && ((arrow.match(w).hasMatch() && number.match(cells.last()).hasMatch()) ||
                                     arrow.match(cells.last()).hasMatch() || w == QStringLiteral("–") ||
                                     cells.last().endsWith(QStringLiteral("–")));
            if (joins)
                cells.last() += QLatin1Char(' ') + w;
            else
                cells << w;
        }
        return cells;
    }
    return {};
}

inline int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// Every page holds more than its number and one line: no empty page, none with a heading alone.
inline void expectNoBarePage(const QString& pdf)
{
    const int pages = pdfPages(pdf);
    for (int p = 1; p <= pages; ++p) {
        int lines = 0;
        for (const QString& line : pdfLines(pdf, p, p))
            lines += !line.trimmed().isEmpty() && line.trimmed() != QStringLiteral("Стр. %1").arg(p) ? 1 : 0;
        EXPECT_GE(lines, 3) << "page " << p << " of " << pages << ":\n"
                            << pdfLines(pdf, p, p).join(QLatin1Char('\n')).toStdString();
    }
}

inline double day(int y, int m, int d)
{
    return store::dayserial::fromDate(QDate(y, m, d));
}

class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.open(m_dir.filePath(QStringLiteral("db.mdb")), QString(), store::Connection::OpenMode::CreateIfMissing);
        store::standardschema::createAll(m_db);
        // Own bounds, so the expected texts do not hang on the catalogue's typical ranges.
        m_db.exec(QStringLiteral("UPDATE Таб_рефЗначБАК SET Глюкоза = CASE Пол WHEN 'Жmin' THEN 3.9 WHEN 'Жmax' THEN "
                                 "6.1 WHEN 'Мmin' THEN 4.1 WHEN 'Мmax' THEN 5.9 END"));
    }

    void analysisRow(const QString& table, const QString& name, double date, const QString& sex,
                     const QString& indicator, double value)
    {
        store::Statement st(m_db, QStringLiteral("INSERT INTO %1 (Имя, Дата, Пол, %2) VALUES (?,?,?,?)")
                                      .arg(store::quoteIdentifier(table), store::quoteIdentifier(indicator)));
        st.bind(1, name);
        st.bind(2, date);
        st.bind(3, sex);
        st.bind(4, value);
        st.step();
    }

    void visit(double date, const QString& event)
    {
        store::Statement st(m_db, QStringLiteral("INSERT INTO Таб_ПоходыВрач (Событие, Дата) VALUES (?,?)"));
        st.bind(1, event);
        st.bind(2, date);
        st.step();
    }

    void medication(double date, const QString& name, const QString& description)
    {
        store::Statement st(m_db, QStringLiteral("INSERT INTO Tab_Lek (Название, Описание, Дата) VALUES (?,?,?)"));
        st.bind(1, name);
        st.bind(2, description);
        st.bind(3, date);
        st.step();
    }

    void reminder(double date, const QString& name, const QString& what, const QVariant& mark = {})
    {
        store::Statement st(
            m_db, QStringLiteral("INSERT INTO Таб_Напоминания (Дата, Имя, Что_сделать, Отметка_выполнения) VALUES "
                                 "(?,?,?,?)"));
        st.bind(1, date);
        st.bind(2, name);
        st.bind(3, what);
        st.bind(4, mark);
        st.step();
    }

    ReportRequest request(const QString& person) const
    {
        ReportRequest r;
        r.person = person;
        r.from = QDate(2024, 1, 1);
        r.to = QDate(2024, 12, 31);
        r.sections = allReportSections();
        r.madeAt = QDateTime(QDate(2025, 2, 3), QTime(10, 20));
        return r;
    }

    QString write(const ReportRequest& r, const QString& name = QStringLiteral("report.pdf"))
    {
        const QString path = m_dir.filePath(name);
        writeReport(m_db, r, path);
        return path;
    }

    QStringList leftovers() const
    {
        return QDir(m_dir.path()).entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    store::Connection m_db;
};

} // namespace velentor::report::test
