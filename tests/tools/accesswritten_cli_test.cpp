// velentor-db import on files that Microsoft Access itself wrote, and on files that bring libmdb down: every value
// arrives or the report says why; a fault is said in Russian with nothing left behind; the report file never takes
// the place of a file the user has.

#include "../access/accessjson.h"

#include "store/connection.h"
#include "store/statement.h"

#include "../support/sanitizers.h"
#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velentor::access::test {
namespace {

using store::Connection;
using store::Statement;
using tools::test::fileHash;
using tools::test::ProgramRun;

// Password of the database that the import creates. velentorDb hands it to the tool and column()
// opens the result with it, so a successful read also shows that the new database took this
// password.
const QString kNewPassword = QStringLiteral("новый-пароль");

// Runs the tool's import subcommand with args placed after it. Both passwords travel in the
// environment, so they are not on the command line. The Access password variable is set even when
// no password is given: its empty value replaces whatever the developer's own environment holds,
// and the result does not depend on the machine.
ProgramRun velentorDb(const QStringList& args, const QString& accessPassword = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELENTOR_ACCESS_PASSWORD"), accessPassword);
    env.insert(QStringLiteral("VELENTOR_DB_PASSWORD"), kNewPassword);
    return tools::test::runProgram(QStringLiteral(VELENTOR_DB_EXECUTABLE), QStringList{QStringLiteral("import")} + args,
                                   env, {}, 120000);
}

// Gives an empty array both for an empty file and for one that cannot be opened. A test that
// changes bytes at fixed places has to check the result first, or a missing test file shows up as
// something else.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content of the file. ASSERT_TRUE works only in a function returning void, and
// its failure leaves this helper alone: the calling test is marked failed but runs on. The QFile
// closes on return, so the bytes are on disk before the tool is started.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Keeps the unpacked Access files and the tool's output in two separate temporary directories.
// With a source from file(), whatever entries() lists was left by the tool or put there by the
// test. Each test gets its own fixture, so no output passes from one test to the next.
class AccessWrittenCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_dir.isValid());
    }
    QString file(const char* gzName) { return unpacked(QString::fromUtf8(gzName), m_data.path()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Names of the files in the output directory. Hidden and system files are listed too, so a
    // temporary file left behind under a dotted name is noticed; subdirectories are not listed.
    // Sorting makes the result comparable with a literal list, which must stand in the same order:
    // by character code, so "новая-импорт (2).txt" comes before "новая-импорт.txt" (space before
    // dot), and both before "новая.db" (hyphen before dot).
    QStringList entries() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }

    QTemporaryDir m_data;
    QTemporaryDir m_dir;
};

// Reads the first column of every row as text, in the order the query gives. Numbers are therefore
// compared in their text form, as in "309841000.0". The statement is declared after the connection
// and so is destroyed before it, and both are gone on return, which lets the caller delete the
// database file.
QStringList column(const QString& database, const QString& sql)
{
    Connection c;
    c.open(database, kNewPassword);
    Statement st(c, sql);
    QStringList out;
    while (st.step())
        out << st.columnText(0);
    return out;
}

// Each file that Access wrote arrives, and the report names what arrived otherwise than Access shows it.
TEST_F(AccessWrittenCli, FilesAccessWroteArriveAndTheReportSaysWhatChanged)
{
    // Each case pairs phrases the report must contain with a query proving what really arrived. In
    // calcFieldTest the lengths can be checked by hand: "Wayne, Bruce" is 5 + 2 + 5 = 12
    // characters. For linkerTest the query counts Table2 in sqlite_master and expects 0, so a
    // linked table is reported and not created empty.
    const struct
    {
        const char* file;
        QStringList said;
        // ORDER BY is needed wherever several rows come back, since values are compared in order.
        // Names sort as text: 'row16' comes before 'row2', so its number is the first one
        // expected. DISTINCT in the last case folds all rows into one "blob", which fails if even
        // one value is stored as another type.
        QString sql; // one column of the new database
        QStringList values;
    } cases[] = {
        {"testIndexCodesV1997.mdb.gz",
         {QStringLiteral("Access 97")},
         QStringLiteral("SELECT data FROM Table5 WHERE name IN ('row16', 'row2') ORDER BY name"),
         {QStringLiteral("-8540982000.0"), QStringLiteral("309841000.0")}},
        {"calcFieldTestV2010.accdb.gz",
         {QStringLiteral("  Table1: прочитано строк 4, записано 4"),
          QStringLiteral("записано строк: 3, а в самом файле их 4"), QStringLiteral("вычисляемые колонки"),
          QStringLiteral("«LastFirstLen»")},
         QStringLiteral("SELECT LastFirst || '|' || LastFirstLen || '|' || IsRich FROM Table1 ORDER BY ID"),
         {QStringLiteral("Wayne, Bruce|12|1"), QStringLiteral("Simpson, Bart|13|0"), QStringLiteral("Doe, John|9|0"),
          QStringLiteral("User, Test|10|0")}},
        {"extDateTestV2019.accdb.gz",
         {QStringLiteral("колонка «DateExt»"), QStringLiteral("у 2 значений время задано точнее миллисекунды")},
         QStringLiteral("SELECT DateExt || ' ' || (SELECT sql LIKE '%\"DateExt\" DATETIME%' FROM sqlite_master "
                        "WHERE name = 'Table1') FROM Table1 WHERE ID = 2"),
         {QStringLiteral("44361 1")}},
        {"odbcLinkerTestV2007.accdb.gz",
         {QStringLiteral("«Ordrar»: таблица, связанная через ODBC"), QStringLiteral("нет ни одной таблицы программы")},
         QStringLiteral("SELECT count(*) FROM Lokal"),
         {QStringLiteral("1")}},
        {"linkerTestV2007.accdb.gz",
         {QStringLiteral("«Table2»: связанная таблица"), QStringLiteral("linkeeTest.accdb")},
         QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Table2'"),
         {QStringLiteral("0")}},
        {"unsupportedFieldsTestV2007.accdb.gz",
         {QStringLiteral("колонка «UnknownVar» неизвестного программе типа Access (номер типа 70)"),
          QStringLiteral("колонка «UnknownFix» неизвестного программе типа Access (номер типа 71)"),
          QStringLiteral("«UnknownComplex» — перенесены только номера")},
         QStringLiteral("SELECT DISTINCT typeof(UnknownFix) FROM Test WHERE UnknownFix IS NOT NULL"),
         {QStringLiteral("blob")}},
    };
    // All cases write to the same new.db, so each one must clear its output before the next
    // begins. An ASSERT failing here ends the whole test, and the remaining cases do not run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = file(c.file);
        const QByteArray before = fileHash(source);
        const QString target = path(QStringLiteral("new.db"));
        const ProgramRun run = velentorDb({source, target});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // What arrived in another form is told in the report on stdout. A successful import leaves
        // stderr empty, even when the report has much to say.
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        for (const QString& said : c.said)
            EXPECT_TRUE(run.out.contains(said)) << said.toStdString() << "\n" << run.out.toStdString();
        EXPECT_EQ(column(target, c.sql), c.values);
        EXPECT_EQ(fileHash(source), before);
        // Only the database and the report under its default name (the target's base name with
        // "-импорт.txt") are removed. The directory must then be empty, so any other file the
        // import left fails the case.
        QFile::remove(target);
        QFile::remove(path(QStringLiteral("new-импорт.txt")));
        EXPECT_TRUE(entries().isEmpty()) << entries().join(QLatin1Char(' ')).toStdString();
    }
}

// Windows-1252 gives no character to the bytes 81, 8D, 8F, 90 and 9D. Text with such a byte must
// arrive with the control character of the same number: byte 81 between two pairs of A is looked
// up as "AA", U+0081, "AA", and exactly one row has to match.
TEST_F(AccessWrittenCli, Jet3TextArrivesWithTheBytesItsCodePageLeavesUndefined)
{
    const QString target = path(QStringLiteral("new.db"));
    const ProgramRun run = velentorDb({file("testIndexCodesV1997.mdb.gz"), target});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    Connection c;
    c.open(target, kNewPassword);
    for (const char16_t undefined : {u'\u0081', u'\u008d', u'\u008f', u'\u0090', u'\u009d'}) {
        Statement st(c, QStringLiteral("SELECT count(*) FROM Table1 WHERE data = ?"));
        // The text is bound as a parameter, so the control character reaches the comparison as it
        // is and not through the SQL text.
        st.bind(1, QStringLiteral("AA") + QChar(undefined) + QStringLiteral("AA"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnInt(0), 1) << std::hex << static_cast<int>(undefined);
    }
}

// A table that holds fewer rows than its definition counts has lost rows: refused as damaged, nothing written.
TEST_F(AccessWrittenCli, FewerRowsThanTheDefinitionCountsAreRefused)
{
    const QString source = file("calcFieldTestV2010.accdb.gz");
    QByteArray bytes = readAll(source);
    // Table1's definition page: a table definition (02 01) counting 3 rows in 17 columns.
    int changed = 0;
    // Walks the file in whole pages of 4096 bytes; the loop condition keeps the furthest index
    // read inside the array. The writes go straight into bytes through the pointer.
    for (qsizetype page = 0; page + 4096 <= bytes.size(); page += 4096) {
        auto* p = reinterpret_cast<unsigned char*>(bytes.data() + page);
        if (p[0] == 0x02 && p[1] == 0x01 && p[16] == 3 && p[17] == 0 && p[45] == 17 && p[46] == 0) {
            // The table really holds 4 rows and its definition counts 3, which the import accepts
            // with a remark in the report. A count of 5 puts the definition one above what can be
            // read, and that is the direction that must be refused.
            p[16] = 5;
            ++changed;
        }
    }
    // Exactly one page may match. With none the file would be unchanged, and with two the change
    // would also have hit a page that is not Table1's definition.
    ASSERT_EQ(changed, 1);
    // Overwrites the unpacked copy in m_data, so the stored test file is not touched and the
    // output directory stays empty.
    writeAll(source, bytes);
    const QStringList before = entries();
    // The check alone and the real import must refuse alike: same exit code, same message with the
    // table and both counts, and no file added.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--check"), source}, QStringList{source, path(QStringLiteral("new.db"))}}) {
        const ProgramRun run = velentorDb(args);
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("в таблице «Table1» прочитано строк: 4 из 5")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(source));
        EXPECT_EQ(entries(), before);
    }
}

// Bytes that bring libmdb down (each found by mutating a test file): a Russian message naming the file and what to
// do, exit 1, nothing left, the Access file unchanged.
TEST_F(AccessWrittenCli, AFaultInsideTheLibraryIsSaidInRussianWithNothingLeftBehind)
{
    if (velentor::testing::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer takes the fault signals itself; the fault guard is off there";
    const QByteArray good = readAll(accessTestData() + QStringLiteral("/traps_v2007.accdb"));
    // The offsets below index straight into these bytes, so an unreadable test file has to stop
    // the test here.
    ASSERT_FALSE(good.isEmpty());
    const struct
    {
        // Offsets hold only for this exact traps_v2007.accdb. If that file is ever made anew, they
        // have to be found again, or the cases no longer bring the library down.
        qsizetype offset;
        char byte;
    } faults[] = {{327735, 0x59}, {544823, 0x2f}, {462903, 0x4b}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.offset);
        // Starts again from the good bytes each time, so every case carries one changed byte and
        // the faults do not add up.
        QByteArray bytes = good;
        bytes[fault.offset] = fault.byte;
        // The Access file lies in the output directory this time, under a Cyrillic name that must
        // come back unharmed in the message. Each case overwrites the same file, so the directory
        // should hold just this one name.
        const QString source = path(QStringLiteral("Семья.accdb"));
        writeAll(source, bytes);
        const QByteArray before = fileHash(source);
        for (const QStringList& args :
             {QStringList{QStringLiteral("--check"), source},
              QStringList{QStringLiteral("--progress"), source, path(QStringLiteral("new.db"))}}) {
            const ProgramRun run = velentorDb(args);
            EXPECT_EQ(run.code, 1) << run.err.toStdString();
            // The message has to be the very first line of stderr, also when --progress is on.
            const QString first = run.err.section(QLatin1Char('\n'), 0, 0);
            EXPECT_TRUE(first.startsWith(QStringLiteral("Файл «%1» повреждён: ").arg(source))) << first.toStdString();
            EXPECT_TRUE(first.contains(QStringLiteral("Сжать и восстановить"))) << first.toStdString();
            EXPECT_EQ(fileHash(source), before);
            // Comparing with the full list rules out a half-made new.db, a report and any
            // temporary file at once.
            EXPECT_EQ(entries(), QStringList{QStringLiteral("Семья.accdb")});
        }
    }
}

// The report never takes the place of the Access file, the new database or any file already there, unless
// --replace says so; the default name moves aside to the next free one and says which.
TEST_F(AccessWrittenCli, TheReportFileNeverReplacesAFileUnlessAsked)
{
    // The bytes are those of an .accdb file under an .mdb name. The cases that expect exit 0 thus
    // also need the tool to import the file whatever its suffix says.
    const QString source = path(QStringLiteral("семья.mdb"));
    writeAll(source, readAll(accessTestData() + QStringLiteral("/traps_v2007.accdb")));
    const QByteArray accessBefore = fileHash(source);
    const QString target = path(QStringLiteral("новая.db"));
    const QString own = path(QStringLiteral("заметки.txt"));
    writeAll(own, "мои заметки");
    // Name the tool picks for its report when none is given: beside the target, with the target's
    // base name. Only the last case creates this file beforehand.
    const QString defaultReport = path(QStringLiteral("новая-импорт.txt"));

    struct Case
    {
        const char* what;
        QStringList args;
        // 2 when the report would land on a file named in the same command, 1 when it would land
        // on some other existing file, 0 when the import goes through.
        int code;
        const char* said; // in stderr (a refusal) or stdout
        // Everything the directory holds after the run, in the order entries() sorts it.
        QStringList files;
    };
    // --replace lifts the refusal for an unrelated file only; the Access file stays protected even
    // with it. Where source stands twice, the first is the value of --report-file and the second
    // is the file to import. The case with the taken default name must stay last: the report it
    // writes beforehand is not removed, and would appear in the listing of any case after it.
    const Case cases[] = {
        {"report over the Access file",
         {QStringLiteral("--report-file"), source, source, target},
         2,
         "файл Access",
         {QStringLiteral("заметки.txt"), QStringLiteral("семья.mdb")}},
        {"report over the new database",
         {QStringLiteral("--report-file=") + target, source, target},
         2,
         "новая база",
         {QStringLiteral("заметки.txt"), QStringLiteral("семья.mdb")}},
        {"report over the Access file, with --replace",
         {QStringLiteral("--replace"), QStringLiteral("--report-file"), source, source, target},
         2,
         "файл Access",
         {QStringLiteral("заметки.txt"), QStringLiteral("семья.mdb")}},
        {"report over another file",
         {QStringLiteral("--report-file"), own, source, target},
         1,
         "--replace",
         {QStringLiteral("заметки.txt"), QStringLiteral("семья.mdb")}},
        {"report over another file, with --replace",
         {QStringLiteral("--report-file"), own, QStringLiteral("--replace"), source, target},
         0,
         "Отчёт записан",
         {QStringLiteral("заметки.txt"), QStringLiteral("новая.db"), QStringLiteral("семья.mdb")}},
        {"no report file",
         {QStringLiteral("--no-report-file"), source, target},
         0,
         "Итого",
         {QStringLiteral("заметки.txt"), QStringLiteral("новая.db"), QStringLiteral("семья.mdb")}},
        {"the default name is taken",
         {source, target},
         0,
         "новая-импорт (2).txt",
         {QStringLiteral("заметки.txt"), QStringLiteral("новая-импорт (2).txt"), QStringLiteral("новая-импорт.txt"),
          QStringLiteral("новая.db"), QStringLiteral("семья.mdb")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case is recognised by its text, here and again after the run, so rewording it in the
        // table means changing all three places.
        if (QString::fromUtf8(c.what) == QLatin1String("the default name is taken"))
            writeAll(defaultReport, "отчёт прошлого раза");
        const QByteArray ownBefore = fileHash(own);
        const ProgramRun run = velentorDb(c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        // A refusal speaks on stderr and a finished import on stdout, so the exit code decides
        // where the phrase is looked for.
        EXPECT_TRUE((c.code == 0 ? run.out : run.err).contains(QString::fromUtf8(c.said)))
            << run.out.toStdString() << run.err.toStdString();
        EXPECT_EQ(fileHash(source), accessBefore);
        EXPECT_EQ(entries(), c.files);
        // Only a successful run with --replace may overwrite the notes. The case that has
        // --replace but ends with 2 goes to the other branch, where the notes must be unchanged.
        if (c.code == 0 && c.args.contains(QStringLiteral("--replace"))) {
            EXPECT_TRUE(readAll(own).startsWith("Перенос базы данных Access"));
        } else {
            EXPECT_EQ(fileHash(own), ownBefore);
        }
        if (QString::fromUtf8(c.what) == QLatin1String("the default name is taken")) {
            EXPECT_EQ(readAll(defaultReport), QByteArray("отчёт прошлого раза"));
        }
        // Restores the starting state for the next case. After a refusal there is nothing to
        // remove, and QFile::remove then just returns false.
        QFile::remove(target);
        QFile::remove(path(QStringLiteral("новая-импорт (2).txt")));
        writeAll(own, "мои заметки");
    }
}

// A text whose stored bytes make no character (here a surrogate without its pair) arrives whole, with U+FFFD for
// those bytes, and the report names the table, the column and the row's key.
TEST_F(AccessWrittenCli, UndecodableTextIsKeptWholeAndNamedByRow)
{
    QByteArray bytes = readAll(accessTestData() + QStringLiteral("/traps_v2000.mdb"));
    const QString original = QStringLiteral("Без даты"); // Таб_Напоминания key 3, stored as UTF-16
    const QByteArray stored(reinterpret_cast<const char*>(original.utf16()), original.size() * 2);
    // The text must occur once in the file, because replace() below changes every occurrence and
    // the report is expected to count one value.
    ASSERT_EQ(bytes.count(stored), 1);
    QString damaged = original;
    // Index 3 is the space. U+D800 is the first half of a surrogate pair, and the "д" after it is
    // no second half, so these two bytes make no character. The text keeps its 8 units, or 16
    // bytes, and nothing else in the file moves.
    damaged[3] = QChar(0xd800);
    bytes.replace(stored, QByteArray(reinterpret_cast<const char*>(damaged.utf16()), damaged.size() * 2));
    const QString source = path(QStringLiteral("семья.mdb"));
    writeAll(source, bytes);
    const QString target = path(QStringLiteral("new.db"));
    const ProgramRun run = velentorDb({source, target}, QStringLiteral("Semya-2003"));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("в колонке «Что_сделать» значений с байтами, которые не складываются "
                                                "в текст: 1")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("(ключи строк: 3)"))) << run.out.toStdString();
    // Cuts the table's part out of the report: everything after its heading, then up to the second
    // following line that starts with two spaces. The column must be named there, since finding it
    // somewhere in the whole report would not tie it to this table.
    const QString section =
        run.out.section(QStringLiteral("  Таб_Напоминания:"), 1).section(QStringLiteral("\n  "), 0, 1);
    EXPECT_TRUE(section.contains(QStringLiteral("Что_сделать"))) << run.out.toStdString();
    EXPECT_EQ(column(target, QStringLiteral("SELECT Что_сделать FROM Таб_Напоминания WHERE Код = 3")),
              QStringList{QStringLiteral("Без\uFFFDдаты")});
}

// Messages are Russian: the library's English words follow on a line of their own, marked, never as the reason.
TEST_F(AccessWrittenCli, LibraryWordsAreAMarkedDetailNeverTheReason)
{
    // Spoils three whole pages. XOR with a non-zero value changes every byte of them, so nothing
    // on the page survives by chance. The file must reach at least 141 * 4096 = 577536 bytes for
    // the last index to exist.
    QByteArray flipped = readAll(accessTestData() + QStringLiteral("/traps_v2003.mdb"));
    for (int page : {60, 100, 140})
        for (int i = 0; i < 4096; ++i)
            flipped[page * 4096 + i] = static_cast<char>(flipped[page * 4096 + i] ^ 0x5a);
    const QString damaged = path(QStringLiteral("повреждённая.mdb"));
    writeAll(damaged, flipped);
    // A directory with a database suffix: the path exists but is no file to read, which tests a
    // failure quite unlike damaged content.
    const QString folder = path(QStringLiteral("папка.mdb"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QStringList files = {damaged, folder};
    for (const QString& source : files) {
        SCOPED_TRACE(source.toStdString());
        const ProgramRun run = velentorDb({source, path(QStringLiteral("new.db"))}, QStringLiteral("Здоровье_Семьи"));
        EXPECT_EQ(run.code, 1);
        const QStringList lines = run.err.trimmed().split(QLatin1Char('\n'));
        ASSERT_FALSE(lines.isEmpty());
        QString first = lines.first();
        // Paths are taken out first, because the temporary directory and the file suffixes contain
        // Latin letters that the search for English words would find.
        first.remove(source).remove(path(QStringLiteral("new.db")));
        // Nothing but Russian words in the message itself (the names of products and file kinds aside).
        for (const char* name : {"Microsoft", "Access", "mdbtools", ".accdb", ".mdb"})
            first.remove(QString::fromLatin1(name));
        // Three Latin letters in a row count as an English word; shorter runs are let through.
        EXPECT_FALSE(first.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")))) << run.err.toStdString();
        // One lead per message, lower case after each colon.
        EXPECT_FALSE(first.contains(QRegularExpression(QStringLiteral(": \\p{Lu}\\p{Ll}")))) << run.err.toStdString();
        // The phrase may be absent or occur once. A second occurrence means that one message was
        // wrapped in another with the same lead.
        EXPECT_EQ(first.count(QStringLiteral("не создана")), first.contains(QStringLiteral("не создана")) ? 1 : 0);
        // With a one-line message this loop has nothing to do, so the library's words are
        // optional, but any further line must carry the mark.
        for (const QString& line : lines.mid(1))
            EXPECT_TRUE(line.startsWith(QStringLiteral("Сообщение библиотеки mdbtools (на английском): ")))
                << line.toStdString();
    }
}

} // namespace
} // namespace velentor::access::test
