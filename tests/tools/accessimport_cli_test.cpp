// velentor-db import run as the window runs it: the converted file against the Access files' catalogues, value by
// value; the report and progress; and every kind of bad input refused by name with nothing left behind.

#include "../access/accessjson.h"

#include "store/connection.h"
#include "store/statement.h"
#include "store/storeerror.h"

#include "../support/sanitizers.h"
#include "programrun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace velentor::access::test {
namespace {

using store::Connection;
using store::Statement;

// sqlite3_column_type's answers.
constexpr int kInteger = 1;
// These codes describe how a single value is stored, not the declared type of its column, since
// SQLite lets the two differ.
constexpr int kFloat = 2;
constexpr int kText = 3;
constexpr int kBlob = 4;
constexpr int kNull = 5;

// Not ASCII, so it has to survive the environment's encoding on its way to the program and still
// open the database in this process.
const QString kNewPassword = QStringLiteral("новый-пароль");

using tools::test::fileHash;
using tools::test::fileMode;
using ToolRun = tools::test::ProgramRun;

// Runs the import command and waits for its result. A null password pointer means that the
// variable is not set at all, which is a different case from an empty password; the input bytes
// are then what the program can read instead.
ToolRun velentorDb(const QStringList& args, const QString* accessPassword, const QString* newPassword,
                   const QByteArray& input = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are removed first, so a value set in the shell that runs the tests cannot
    // stand in for a password the test left out on purpose.
    env.remove(QStringLiteral("VELENTOR_ACCESS_PASSWORD"));
    env.remove(QStringLiteral("VELENTOR_DB_PASSWORD"));
    if (accessPassword)
        env.insert(QStringLiteral("VELENTOR_ACCESS_PASSWORD"), *accessPassword);
    if (newPassword)
        env.insert(QStringLiteral("VELENTOR_DB_PASSWORD"), *newPassword);
    // The subcommand is put in front here, so callers pass just what follows it.
    return tools::test::runProgram(QStringLiteral(VELENTOR_DB_EXECUTABLE), QStringList{QStringLiteral("import")} + args,
                                   env, input, 120000);
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller that
// cares must check the contents.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT leaves this function only; the calling test goes on. The function returns void
    // because ASSERT needs that.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when the object goes out of scope, so the bytes are on disk
    // before a caller hashes the file or starts the program on it.
    f.write(bytes);
}

QString smallFile(const char* name)
{
    return accessTestData() + QLatin1Char('/') + QString::fromUtf8(name);
}

// Compares the converted database with the catalogue: the same tables, columns in order, every value.
void expectSameContent(const QString& database, const QString& password, const QJsonObject& catalogue)
{
    // Opens the result with the new password through the program's own store code, so a database
    // that cannot be unlocked fails here before any value is compared.
    Connection connection;
    connection.open(database, password);
    const QJsonObject tables = catalogue.value(QStringLiteral("tables")).toObject();
    // Goes from the catalogue to the database, so a table that the import adds by itself is not
    // counted as a difference.
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        const QString table = it.key();
        const QJsonObject expected = it.value().toObject();
        ASSERT_TRUE(connection.hasTable(table)) << table.toStdString();
        const QJsonArray columns = expected.value(QStringLiteral("columns")).toArray();
        const auto stored = connection.columns(table);
        // Fatal, because the loops below index the stored columns by the catalogue's count.
        ASSERT_EQ(stored.size(), columns.size()) << table.toStdString();
        QStringList names;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            EXPECT_EQ(stored.at(c).name, columns.at(c).toObject().value(QStringLiteral("name")).toString());
            // Quoted because table and column names come from the Access file. The names go into
            // the query through the two-argument arg, which fills both places at once, so a
            // percent sign in a name is not taken for a placeholder.
            names << store::quoteIdentifier(stored.at(c).name);
        }
        // The key is the rowid: rows keep their keys, gaps included.
        Statement st(connection, QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                     .arg(names.join(QLatin1Char(',')), store::quoteIdentifier(table)));
        // The catalogue's rows must be in key order, since they are matched one by one with a
        // query sorted by rowid.
        const QJsonArray rows = expected.value(QStringLiteral("rows")).toArray();
        qsizetype r = 0;
        int differences = 0;
        while (st.step()) {
            // Stops before indexing past the catalogue. The count check after the loop would pass
            // in this case, as r then equals the expected size, so the failure is recorded here.
            if (r >= rows.size()) {
                ADD_FAILURE() << table.toStdString() << ": more rows than the Access file";
                break;
            }
            const QJsonArray row = rows.at(r++).toArray();
            // The first catalogue column is taken as the key: its value must equal the rowid, so
            // renumbered rows fail even when their other values agree.
            EXPECT_EQ(st.columnInt(0), row.at(0).toInteger()) << table.toStdString();
            for (qsizetype c = 0; c < columns.size(); ++c) {
                // Shifted by one because the rowid is result column 0: catalogue column 0 is read
                // from result column 1.
                const int i = static_cast<int>(c) + 1;
                const QString type = columns.at(c).toObject().value(QStringLiteral("type")).toString();
                const QJsonValue e = row.at(c);
                // Checked together with the value because SQLite's readers convert between types:
                // the text 5 read as an integer gives 5, and a NULL read as an integer gives 0, so
                // equal values alone would hide a wrong type.
                const int kind = st.columnType(i);
                bool same = false;
                if (e.isNull()) {
                    // An Access null must stay a null and not turn into an empty text or a zero.
                    same = kind == kNull;
                } else if (type == QLatin1String("BOOL")) {
                    // Yes/No values are expected as the integers 1 and 0.
                    same = kind == kInteger && st.columnInt(i) == (e.toBool() ? 1 : 0);
                } else if (type == QLatin1String("AUTO") || type == QLatin1String("LONG") ||
                           type == QLatin1String("INT") || type == QLatin1String("BYTE")) {
                    same = kind == kInteger && st.columnInt(i) == e.toInteger();
                } else if (type == QLatin1String("TEXT") || type == QLatin1String("MEMO")) {
                    same = kind == kText && st.columnText(i) == e.toString();
                } else if (type == QLatin1String("OLE")) {
                    // The catalogue keeps binary values as hex text. toHex writes lower-case
                    // digits, so the catalogue must use them too.
                    same =
                        kind == kBlob && QString::fromLatin1(st.columnValue(i).toByteArray().toHex()) == e.toString();
                } else {
                    // DOUBLE, DATE: the exact double; FLOAT: the shortest decimal; MONEY, NUMERIC: the decimal.
                    same =
                        (kind == kFloat || kind == kInteger) && sameBits(st.columnDouble(i), parseDouble(e.toString()));
                }
                // The count goes up for each mismatch, but details are printed for the first 19
                // only: at the twentieth the test is 20 < 20. The total is still checked after the
                // loop, so a table that is wrong throughout does not flood the output.
                if (!same && ++differences < 20)
                    ADD_FAILURE() << table.toStdString() << " key " << row.at(0).toInteger() << " column "
                                  << names.at(c).toStdString() << " (" << type.toStdString() << "): stored «"
                                  << st.columnText(i).left(60).toStdString() << "» type " << kind << ", expected "
                                  << QJsonDocument(QJsonArray{e}).toJson(QJsonDocument::Compact).toStdString();
            }
        }
        // Catches missing rows: with 28 expected and 27 stored, r stops at 27.
        EXPECT_EQ(r, rows.size()) << table.toStdString();
        EXPECT_EQ(differences, 0) << table.toStdString();
    }
    // Access system tables must not be carried over as ordinary tables.
    for (const QString& name : connection.tableNames())
        EXPECT_FALSE(name.startsWith(QLatin1String("MSys"))) << name.toStdString();
}

// Gives each test its own temporary folder, which is removed with the fixture, so a listing of the
// folder shows exactly what the test and the program put there.
class AccessImportTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Hidden and system files are included so that a leftover whose name begins with a dot is
    // seen. Subfolders are not listed.
    QStringList entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_dir;
};

class ImportEveryFile : public AccessImportTest, public ::testing::WithParamInterface<SmallFile>
{
};

TEST_P(ImportEveryFile, EveryValueOfEveryTableArrivesAndTheReportCountsThem)
{
    const QString source = smallFile(GetParam().name);
    const QString access = QString::fromUtf8(GetParam().password);
    const QString target = path(QStringLiteral("Семья.db"));
    // Taken before the run and compared afterwards, to show that the import did not write to its
    // source.
    const QByteArray before = fileHash(source);
    const ToolRun run = velentorDb({QStringLiteral("--progress"), source, target}, &access, &kNewPassword);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(fileHash(source), before); // the Access file is only read
    // Readable and writable by the owner and closed to everyone else.
    EXPECT_EQ(fileMode(target), 0600u);

    const QJsonObject catalogue = loadCatalogue(source);
    expectSameContent(target, kNewPassword, catalogue);

    // PROGRESS lines first, at most about 200, rising to the total; then the report, also written beside.
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    qsizetype progressLines = 0;
    // Starts below zero so that a first line reporting 0 rows is accepted, and so that a run
    // without progress lines fails the final comparison even for an empty file.
    qint64 last = -1;
    qint64 total = 0;
    const QJsonObject tables = catalogue.value(QStringLiteral("tables")).toObject();
    // The total is the sum of rows over the catalogue's tables, and each progress line must repeat
    // it as its third word.
    for (const QJsonValue& t : tables)
        total += t.toObject().value(QStringLiteral("rows")).toArray().size();
    // Ends at the first line of another kind; what follows is taken as the report.
    while (progressLines < lines.size() && lines.at(progressLines).startsWith(QLatin1String("PROGRESS "))) {
        const QStringList parts = lines.at(progressLines).split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 3);
        // Equal neighbours are allowed, so the count may stand still but not go back.
        EXPECT_GE(parts.at(1).toLongLong(), last);
        EXPECT_EQ(parts.at(2).toLongLong(), total);
        last = parts.at(1).toLongLong();
        ++progressLines;
    }
    EXPECT_GT(progressLines, 0);
    EXPECT_LE(progressLines, 205);
    EXPECT_EQ(last, total);
    // The report, then the line that says where it was written.
    const QString printed = lines.mid(progressLines).join(QLatin1Char('\n')).trimmed();
    // The report's name comes from the target's: the extension is dropped and a suffix added, in
    // the same folder.
    const QString reportPath = path(QStringLiteral("Семья-импорт.txt"));
    const QString written = QStringLiteral("Отчёт записан в файл «%1».").arg(reportPath);
    ASSERT_TRUE(printed.endsWith(written)) << printed.toStdString();
    // Cuts off the closing sentence, which is printed but is not part of the written report.
    const QString report = printed.chopped(written.size());
    EXPECT_EQ(QString::fromUtf8(readAll(reportPath)).trimmed(), report.trimmed());
    EXPECT_EQ(fileMode(reportPath), 0600u);
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        // The same number goes into both places marked %2, so the report must state as many rows
        // written as read.
        const auto n = it.value().toObject().value(QStringLiteral("rows")).toArray().size();
        EXPECT_TRUE(report.contains(QStringLiteral("  %1: прочитано строк %2, записано %2").arg(it.key()).arg(n)))
            << it.key().toStdString();
    }
    // The system table is absent from the database but still has to be mentioned in the report.
    EXPECT_TRUE(report.contains(QStringLiteral("MSysObjects")));
    // The two files are the database and the report; a temporary file left behind would make a
    // third.
    EXPECT_EQ(entries().size(), 2) << entries().join(QLatin1Char(' ')).toStdString();
}

// Makes one test for each small file, with testName supplying the readable part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(TrapFiles, ImportEveryFile, ::testing::ValuesIn(kSmallFiles), testName);

TEST_F(AccessImportTest, LifetimeFileArrivesWhole)
{
    const QString source = sharedAccessFolder() + QStringLiteral("/lifetime_v2003.mdb");
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "the lifetime file is not beside the project";
    const QString access = QStringLiteral("family1985");
    // The name ends in .mdb, yet the result is read back through the SQLite store: the extension
    // does not decide the format.
    const QString target = path(QStringLiteral("DB_Velentor.mdb"));
    const ToolRun run = velentorDb({source, target}, &access, &kNewPassword);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    expectSameContent(target, kNewPassword, loadCatalogue(source));
}

TEST_F(AccessImportTest, TextIndicatorColumnStaysTextAndIsNamed)
{
    const QString access = QStringLiteral("Semya-2003");
    const QString target = path(QStringLiteral("new.db"));
    const ToolRun run = velentorDb({smallFile("traps_v2000.mdb"), target}, &access, &kNewPassword);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("колонка «Белок» в файле Access текстовая")));
    Connection connection;
    connection.open(target, kNewPassword);
    Statement st(connection,
                 QStringLiteral("SELECT count(*) FROM \"Таб_ОАМ\" WHERE \"Белок\" IN ('5,5', '<0,1', ' 12 ')"));
    ASSERT_TRUE(st.step());
    // The decimal comma, the less-than sign and the spaces around a number must all arrive as
    // written, which a conversion to numbers would lose.
    EXPECT_GE(st.columnInt(0), 3);
}

TEST_F(AccessImportTest, MissingRequiredTableIsCreatedAndUnknownOneKept)
{
    // The same file with Таб_Ден renamed in the catalogue.
    QByteArray bytes = readAll(smallFile("traps_v2000.mdb"));
    const QString from = QStringLiteral("Таб_Ден");
    const QString to = QStringLiteral("Таб_Деп");
    const QByteArray fromBytes(reinterpret_cast<const char*>(from.utf16()), from.size() * 2);
    const QByteArray toBytes(reinterpret_cast<const char*>(to.utf16()), to.size() * 2);
    // Exactly one occurrence is required, so that the replacement changes the table's name and
    // nothing else. The search is made in UTF-16 bytes with an explicit length, as the
    // underscore's second byte is zero.
    ASSERT_EQ(bytes.count(fromBytes), 1);
    // Both names have seven characters, 14 bytes each, so the file keeps its length and nothing in
    // it moves.
    bytes.replace(fromBytes, toBytes);
    const QString source = path(QStringLiteral("renamed.mdb"));
    writeAll(source, bytes);
    const QString access = QStringLiteral("Semya-2003");
    const QString target = path(QStringLiteral("new.db"));
    const ToolRun run = velentorDb({source, target}, &access, &kNewPassword);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("  Таб_Ден: создана пустой")));
    // The renamed table is unknown to the program but is still copied with its 28 rows.
    EXPECT_TRUE(run.out.contains(QStringLiteral("  Таб_Деп: прочитано строк 28, записано 28")));
    Connection connection;
    connection.open(target, kNewPassword);
    // The table created in place of the missing one must have its real columns and, by the count
    // below, no rows.
    EXPECT_GE(connection.columns(QStringLiteral("Таб_Ден")).size(), 30);
    Statement st(connection, QStringLiteral("SELECT count(*) FROM \"Таб_Ден\""));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 0);
}

TEST_F(AccessImportTest, EmptyNewPasswordTakesTheAccessOne)
{
    const QString target = path(QStringLiteral("new.db"));
    // Not a terminal: the Access password, then the new one, one line each.
    const ToolRun run = velentorDb({smallFile("traps_v2003.mdb"), target}, nullptr, nullptr,
                                   QStringLiteral("Здоровье_Семьи\n\n").toUtf8());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    Connection connection;
    // The second input line was empty, so opening with the Access password shows that it was taken
    // for the new database.
    EXPECT_NO_THROW(connection.open(target, QStringLiteral("Здоровье_Семьи")));
}

TEST_F(AccessImportTest, CheckSaysWhetherThereIsAPasswordAndWhetherItMatches)
{
    const QString right = QStringLiteral("Semya-2003");
    // Differs from the right one in the case of its first letter, so the comparison must be
    // case-sensitive.
    const QString wrong = QStringLiteral("semya-2003");
    struct Case
    {
        const char* file;
        // Points to one of the strings above, or is null when the variable is to be left unset.
        const QString* password;
        int code;
        const char* out;
    };
    // Exit code 3 covers both a wrong and a missing password, while the output says yes in either
    // case. A file without a password gives 0 with none supplied.
    const Case cases[] = {
        {"traps_v2000.mdb", &right, 0, "PASSWORD yes"},
        {"traps_v2000.mdb", &wrong, 3, "PASSWORD yes"},
        {"traps_v2000.mdb", nullptr, 3, "PASSWORD yes"},
        {"traps_v2007.accdb", nullptr, 0, "PASSWORD no"},
    };
    for (const Case& c : cases) {
        const ToolRun run = velentorDb({QStringLiteral("--check"), smallFile(c.file)}, c.password, nullptr);
        EXPECT_EQ(run.code, c.code) << c.file;
        // The file's tables, then whether it has a password.
        const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
        // Splitting gives at least one element even for empty output, so taking the last one is
        // valid.
        EXPECT_EQ(lines.constLast(), QString::fromLatin1(c.out)) << c.file;
        EXPECT_TRUE(lines.contains(QStringLiteral("TABLE Таб_БАК"))) << c.file;
        EXPECT_TRUE(lines.contains(QStringLiteral("TABLE Tab_Lek"))) << c.file;
        EXPECT_FALSE(lines.contains(QStringLiteral("TABLE MSysObjects"))) << c.file;
        if (c.code == 3) {
            // On a password refusal the message must name the file, while the table list checked
            // above is still printed.
            EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(smallFile(c.file))));
        }
    }
}

// RC4 with the fixed key of the Access header: the same call masks and unmasks.
void maskHeader(unsigned char* data, int length)
{
    const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // Mixes the key into the table; i % 4 repeats the four key bytes over the 256 steps.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    // The state is rebuilt at each call, so the same stream of bytes comes out each time, and XOR
    // with it twice restores the data. Masking a changed header must therefore start at the same
    // byte as unmasking did.
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xff];
    }
}

// Bad input of every kind: a Russian message naming the file, the right exit code, nothing new in the folder and
// the Access file unchanged.
TEST_F(AccessImportTest, BadInputIsRefusedByNameWithNothingLeftBehind)
{
    const QByteArray good = readAll(smallFile("traps_v2003.mdb"));
    const QString rightPassword = QStringLiteral("Здоровье_Семьи");
    const QString wrongPassword = QStringLiteral("здоровье_семьи");
    QByteArray flipped = good;
    // Pages are 4096 bytes, so page 60 begins at byte 245760. XOR with a nonzero value changes
    // each byte of the page while the file keeps its length.
    for (int page : {60, 100, 140}) // data and long-value pages of three tables
        for (int i = 0; i < 4096; ++i)
            flipped[page * 4096 + i] = static_cast<char>(flipped[page * 4096 + i] ^ 0x5a);
    QByteArray encrypted = readAll(smallFile("traps_v2007.accdb"));
    {
        // The masked part begins at offset 0x18 of the file, and the pointer is moved there so
        // that both calls cover the same 128 bytes.
        auto* header = reinterpret_cast<unsigned char*>(encrypted.data()) + 0x18;
        maskHeader(header, 128);
        // The offset is counted from the start of the masked part: 0x3e - 0x18 is 0x26, byte 38 of
        // the 128. It is set between unmasking and masking, so the program finds it after its own
        // unmasking.
        header[0x3e - 0x18] = 0x2a; // an encoding key: Office encryption
        maskHeader(header, 128);
    }
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const QString* password;
        int code;
        const char* says;
    };
    // The cuts differ in kind. 300000 bytes is 73 whole pages and 992 bytes over, and is reported
    // as cut short; 170 * 4096 ends on a page boundary, so the size shows nothing odd and the file
    // is reported as damaged.
    const Case cases[] = {
        {"zero-length", QByteArray(), &rightPassword, 1, "пуст"},
        {"truncated mid-page", good.left(300000), &rightPassword, 1, "обрезан"},
        {"truncated at a page boundary", good.left(170 * 4096), &rightPassword, 1, "повреждён"},
        {"truncated early", good.left(60 * 4096), &rightPassword, 1, "повреждён"},
        {"bytes flipped", flipped, &rightPassword, 1, "повреждён"},
        {"not Access", QByteArray("Фамилия;Имя\nИванов;Иван\n").repeated(500), &rightPassword, 1, "не является"},
        {"encrypted ACE", encrypted, nullptr, 1, "зашифрован"},
        {"wrong password", good, &wrongPassword, 3, "Неверный пароль"},
        {"no password", good, nullptr, 3, "паролем"},
    };
    for (const Case& c : cases) {
        const QString source = path(QStringLiteral("Старая база.mdb"));
        writeAll(source, c.bytes);
        const QByteArray before = fileHash(source);
        // Listed after the source is written, so the comparison below allows the source itself but
        // no database, report or temporary file.
        const QStringList beforeEntries = entries();
        const ToolRun run = velentorDb({source, path(QStringLiteral("new.db"))}, c.password, &kNewPassword);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QDir::toNativeSeparators(source))) << c.what << ": " << run.err.toStdString();
        EXPECT_EQ(entries(), beforeEntries) << c.what;
        EXPECT_EQ(fileHash(source), before) << c.what;
        // Compares addresses, not text: it picks the rows that use the right password and fail for
        // their contents. For these the check mode must refuse as well, and print nothing to
        // standard output.
        if (c.code == 1 && c.password == &rightPassword) {
            const ToolRun check = velentorDb({QStringLiteral("--check"), source}, c.password, nullptr);
            EXPECT_EQ(check.code, 1) << c.what;
            EXPECT_TRUE(check.out.isEmpty()) << c.what;
        }
        // Removed so that the next case begins with an empty folder.
        QFile::remove(source);
    }
}

TEST_F(AccessImportTest, ExistingTargetAndUnwritableFolderAreRefused)
{
    const QString access = QStringLiteral("Semya-2003");
    const QString source = smallFile("traps_v2000.mdb");
    const QString existing = path(QStringLiteral("DB_Velentor.mdb"));
    // The contents need not be a database: a file already standing under the target's name is
    // enough for refusal.
    writeAll(existing, QByteArray("семейная база"));
    const QByteArray before = fileHash(existing);
    ToolRun run = velentorDb({source, existing}, &access, &kNewPassword);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("уже существует")));
    EXPECT_EQ(fileHash(existing), before);
    // The source lies in the test data folder, so the old file must be the single entry; a report
    // written for a refused import would show here.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("DB_Velentor.mdb")});

    // A folder that is not there, and (when not running as root, who may write anywhere) one closed for writing.
    run = velentorDb({source, path(QStringLiteral("нет такой папки/new.db"))}, &access, &kNewPassword);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("нет такой папки"))) << run.err.toStdString();
    if (::geteuid() != 0) {
        const QString closed = path(QStringLiteral("closed"));
        // The folder is then set to 0555, so it can be listed and entered but no file can be
        // created in it. Write permission is restored straight after the run.
        ASSERT_TRUE(QDir().mkdir(closed));
        ::chmod(QFile::encodeName(closed).constData(), 0555);
        run = velentorDb({source, closed + QStringLiteral("/new.db")}, &access, &kNewPassword);
        ::chmod(QFile::encodeName(closed).constData(), 0755);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("closed"))) << run.err.toStdString();
        EXPECT_TRUE(QDir(closed).isEmpty());
    }
    // The closed folder does not appear because the listing covers files alone; its own emptiness
    // is checked above.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("DB_Velentor.mdb")});
}

TEST_F(AccessImportTest, LeftoversOfAKilledImportAreRemovedByTheNext)
{
    const QString target = path(QStringLiteral("new.db"));
    // The name follows the pattern of a build file: a dot, the target's name, and a suffix after
    // the build mark. The next line adds the journal that goes with it.
    writeAll(path(QStringLiteral(".new.db.build-Ab12Cd")), QByteArray(4096, 'x'));
    writeAll(path(QStringLiteral(".new.db.build-Ab12Cd-journal")), QByteArray(512, 'j'));
    // Does not match the target's pattern, so the clean-up must leave it alone.
    writeAll(path(QStringLiteral("keep.txt")), QByteArray("не наш файл"));
    const QString access = QStringLiteral("Semya-2003");
    const ToolRun run = velentorDb({smallFile("traps_v2000.mdb"), target}, &access, &kNewPassword);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QStringList expected = {QStringLiteral("keep.txt"), QStringLiteral("new-импорт.txt"), QStringLiteral("new.db")};
    QStringList got = entries();
    // Both lists are sorted the same way, so the comparison does not depend on the order of the
    // directory listing.
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
}

// A file whose damaged property block makes libmdb allocate without end: the command's memory cap ends it with a
// message instead of taking the machine's memory. The sanitizers reserve too much address space for a cap.
TEST_F(AccessImportTest, ACatalogueThatLibmdbReadsWithoutEndIsRefusedWithinItsMemory)
{
    if (velentor::testing::kUnderAddressSanitizer)
        GTEST_SKIP() << "no memory cap under AddressSanitizer";
    const QString source = path(QStringLiteral("Семья.accdb"));
    {
        // The file is kept compressed and unpacked straight into the source path. The block ends
        // the process object before the result is hashed.
        QProcess gzip;
        gzip.setStandardOutputFile(source);
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), smallFile("damaged-catalogue.accdb.gz")});
        ASSERT_TRUE(gzip.waitForFinished(30000));
        ASSERT_EQ(gzip.exitCode(), 0);
    }
    const QByteArray before = fileHash(source);
    const QString access = QStringLiteral("x");
    // Both ways of running read the catalogue, so both must stop with the same message and exit
    // code 1.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--check"), source}, QStringList{source, path(QStringLiteral("new.db"))}}) {
        const ToolRun run = velentorDb(args, &access, &kNewPassword);
        EXPECT_EQ(run.code, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("не хватило памяти"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(source)) << run.err.toStdString();
    }
    EXPECT_EQ(fileHash(source), before);
    // The source alone remains, so the run that stopped midway left neither a database nor a build
    // file.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Семья.accdb")});
}

// Covers no arguments, a source without a target, the check option without a file, and an unknown
// option. Code 2 keeps a wrong command line apart from a refused file, 1, and a password problem,
// 3.
TEST_F(AccessImportTest, UsageErrorsExitWithTwo)
{
    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("one.mdb")}, QStringList{QStringLiteral("--check")},
          QStringList{QStringLiteral("--nonsense"), QStringLiteral("a"), QStringLiteral("b")}})
        EXPECT_EQ(velentorDb(args, nullptr, nullptr).code, 2) << args.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace velentor::access::test
