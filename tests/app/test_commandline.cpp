// The command line: parsed before the toolkit starts, the data folder chosen and made, and the real program
// answering --help, --version and bad folders with no display at all.

#include "app/commandline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using velentor::app::CommandLine;
using velentor::app::parseCommandLine;
using velentor::app::prepareDataFolder;

namespace {

// One row of the table below: what is typed, how strictly it is read, and the result that must
// come back. Rows that expect Error still fill in the folder fields, but the test does not compare
// them.
struct ParseCase
{
    // What follows the program name; the test itself puts "velentor" in front, where argv[0] would
    // stand.
    QStringList arguments;
    // False lets unknown options through, true turns anything left over into an error. The
    // -platform rows show both: the same two words give Run in one and Error in the other.
    bool strict;
    CommandLine::Request request;
    CommandLine::Folder folder;
    QString namedFolder;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. A failing row is then shown as typed, such as "--data-folder /tmp/x y (strict)",
// instead of as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.arguments.join(QLatin1Char(' ')).toStdString() << (c.strict ? " (strict)" : "");
}

class ParseTest : public testing::TestWithParam<ParseCase>
{};

TEST_P(ParseTest, GivesRequestAndFolder)
{
    const ParseCase& c = GetParam();
    const CommandLine line = parseCommandLine(QStringList{QStringLiteral("velentor")} + c.arguments, c.strict);
    EXPECT_EQ(line.request, c.request) << line.error.toStdString();
    // Holds in both directions: an Error must carry a text to show, and a good line must not leave
    // one behind.
    EXPECT_EQ(line.request == CommandLine::Request::Error, !line.error.isEmpty());
    // After an error the folder has no meaning, so nothing is promised about it.
    if (c.request != CommandLine::Request::Error) {
        EXPECT_EQ(line.folder, c.folder);
        EXPECT_EQ(line.namedFolder, c.namedFolder);
    }
}

using R = CommandLine::Request;
using F = CommandLine::Folder;
// For rows that name no folder. QString compares null and empty as equal, so it makes no
// difference which of the two the parser leaves.
const QString kNone;

// The folder is expected exactly as typed: "rel/dir" stays relative here, and prepareDataFolder
// resolves it later. A missing or empty folder name, a repeated --data-folder and the two folder
// options together are errors even in the lenient reading, so such calls are refused before Qt
// starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTest,
    testing::Values(ParseCase{{}, true, R::Run, F::WorkingDirectory, kNone},
                    ParseCase{{"--help"}, false, R::Help, F::WorkingDirectory, kNone},
                    ParseCase{{"-h"}, true, R::Help, F::WorkingDirectory, kNone},
                    ParseCase{{"--version"}, false, R::Version, F::WorkingDirectory, kNone},
                    ParseCase{{"-v"}, true, R::Version, F::WorkingDirectory, kNone},
                    ParseCase{{"--help", "--version"}, false, R::Help, F::WorkingDirectory, kNone},
                    ParseCase{{"--user-folder"}, true, R::Run, F::User, kNone},
                    ParseCase{{"--data-folder", "/tmp/x y"}, true, R::Run, F::Named, "/tmp/x y"},
                    ParseCase{{"--data-folder=rel/dir"}, true, R::Run, F::Named, "rel/dir"},
                    // A folder whose name starts with a dash is still the folder, not an option.
                    ParseCase{{"--data-folder", "-odd"}, true, R::Run, F::Named, "-odd"},
                    ParseCase{{"--data-folder"}, false, R::Error, F::WorkingDirectory, kNone},
                    ParseCase{{"--data-folder="}, false, R::Error, F::WorkingDirectory, kNone},
                    ParseCase{{"--user-folder", "--data-folder", "/x"}, false, R::Error, F::WorkingDirectory, kNone},
                    ParseCase{{"--data-folder", "/x", "--data-folder", "/y"}, false, R::Error, F::WorkingDirectory,
                              kNone},
                    // Qt's own options pass the first reading and are gone by the second (QApplication takes them).
                    ParseCase{{"-platform", "offscreen", "--user-folder"}, false, R::Run, F::User, kNone},
                    ParseCase{{"-platform", "offscreen"}, true, R::Error, F::WorkingDirectory, kNone},
                    ParseCase{{"--data-folde", "/x"}, true, R::Error, F::WorkingDirectory, kNone},
                    ParseCase{{"stray"}, true, R::Error, F::WorkingDirectory, kNone}));

// Masking with 07777 drops the file type bits, so a folder with st_mode 040700 gives 0700 and can
// be compared with a plain mode. A failed stat is recorded without ending the test.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    // stat needs the name in the file system's own bytes, which encodeName gives.
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Fills a CommandLine by hand, so that the folder tests do not depend on the parser.
CommandLine lineFor(F folder, const QString& named = {})
{
    CommandLine line;
    line.folder = folder;
    line.namedFolder = named;
    return line;
}

// Gives each test its own temporary tree with a home and a working folder side by side, so a
// folder made in the wrong one of the two is noticed. The tree is removed with the fixture.
class DataFolderTest : public testing::Test
{
protected:
    QTemporaryDir temp;
    QString home() const { return temp.path() + QStringLiteral("/home"); }
    QString work() const { return temp.path() + QStringLiteral("/work"); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on both
        // folders being there.
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QDir().mkpath(work()));
    }
};

TEST_F(DataFolderTest, WorkingDirectoryIsTakenAsItIs)
{
    // The slash at the end goes in and must not come back: ".../work/" gives ".../work". The path
    // is compared as text, so the two forms would count as different.
    const auto folder = prepareDataFolder(lineFor(F::WorkingDirectory), home(), work() + QStringLiteral("/"));
    EXPECT_EQ(folder.path, work());
    EXPECT_TRUE(folder.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Velentor")));
}

TEST_F(DataFolderTest, UserFolderIsCreatedForItsOwnerOnly)
{
    // With the mask at 0 the system takes no bits away, so the 0700 found below can come only from
    // prepareDataFolder. The mask belongs to the whole process, so it is put back right after the
    // call, before an ASSERT can leave the test.
    const mode_t oldMask = ::umask(0);
    const auto folder = prepareDataFolder(lineFor(F::User), home(), work());
    ::umask(oldMask);
    ASSERT_TRUE(folder.error.isEmpty()) << folder.error.toStdString();
    EXPECT_EQ(folder.path, home() + QStringLiteral("/Velentor"));
    EXPECT_TRUE(QFileInfo(folder.path).isDir());
    EXPECT_EQ(modeOf(folder.path), 0700u);
}

TEST_F(DataFolderTest, ExistingUserFolderKeepsItsModeAndFiles)
{
    const QString user = home() + QStringLiteral("/Velentor");
    ASSERT_TRUE(QDir().mkpath(user));
    // 0750 differs from the 0700 a new folder gets, so resetting the rights of an existing folder
    // would show.
    ASSERT_EQ(::chmod(QFile::encodeName(user).constData(), 0750), 0);
    QFile database(user + QStringLiteral("/DB_Velentor.mdb"));
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    database.write("records");
    database.close();

    const auto folder = prepareDataFolder(lineFor(F::User), home(), work());
    ASSERT_TRUE(folder.error.isEmpty()) << folder.error.toStdString();
    EXPECT_EQ(modeOf(user), 0750u);
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    // The folder was taken over with its contents: the database file is neither emptied nor
    // replaced.
    EXPECT_EQ(database.readAll(), QByteArray("records"));
}

TEST_F(DataFolderTest, NamedFolderIsResolvedAgainstTheWorkingDirectory)
{
    // A named folder has to exist beforehand; the refusal of a missing one is checked in the next
    // test.
    ASSERT_TRUE(QDir().mkpath(work() + QStringLiteral("/family")));
    // "family/" is relative and ends in a slash: it must be joined to the working directory, not
    // to home, and lose the slash.
    const auto folder = prepareDataFolder(lineFor(F::Named, QStringLiteral("family/")), home(), work());
    ASSERT_TRUE(folder.error.isEmpty()) << folder.error.toStdString();
    EXPECT_EQ(folder.path, work() + QStringLiteral("/family"));
}

TEST_F(DataFolderTest, UnusableFoldersAreRefusedByName)
{
    QFile file(work() + QStringLiteral("/plain-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file under the very name the user folder would get, so the folder can be neither
    // made nor used.
    QFile userFile(home() + QStringLiteral("/Velentor"));
    ASSERT_TRUE(userFile.open(QIODevice::WriteOnly));
    userFile.close();

    struct Case
    {
        CommandLine line;
        QString home;
        QString named; // the folder the message must name
    };
    const QString missingHome = temp.path() + QStringLiteral("/no-such-home");
    // In turn: a named folder that is missing, a named path that is a file, a file in place of the
    // user folder, a home that does not exist, and no home at all. The last has no path to show,
    // so its message must name the HOME variable instead.
    const Case cases[] = {
        {lineFor(F::Named, QStringLiteral("missing")), home(), work() + QStringLiteral("/missing")},
        {lineFor(F::Named, file.fileName()), home(), file.fileName()},
        {lineFor(F::User), home(), home() + QStringLiteral("/Velentor")}, // a file stands in its place
        {lineFor(F::User), missingHome, missingHome + QStringLiteral("/Velentor")},
        {lineFor(F::User), QString(), QStringLiteral("HOME")},
    };
    for (const Case& c : cases) {
        const auto folder = prepareDataFolder(c.line, c.home, work());
        // An empty path is how a refusal is told; path and error are not both filled.
        EXPECT_TRUE(folder.path.isEmpty()) << c.named.toStdString();
        EXPECT_TRUE(folder.error.contains(c.named)) << folder.error.toStdString();
    }
    // Only the last step, Velentor itself, may be created. A missing home must not be made along
    // the way.
    EXPECT_FALSE(QFileInfo::exists(missingHome));
}

TEST_F(DataFolderTest, FolderWithoutWriteRightIsRefused)
{
    // Permission bits do not hold root back, so mode 0500 would refuse nothing and the test would
    // fail for no fault of the program. The effective id counts, as that is what the system
    // checks.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const QString readOnly = work() + QStringLiteral("/read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    // The write right is given back straight after the call, before anything is judged, so the
    // temporary tree can be removed whatever the result.
    const auto folder = prepareDataFolder(lineFor(F::Named, readOnly), home(), work());
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
    EXPECT_TRUE(folder.path.isEmpty());
    EXPECT_TRUE(folder.error.contains(readOnly)) << folder.error.toStdString();
}

// ---- the real program ------------------------------------------------------------------------------------

// An environment with no display of any kind, as on a server or in a package build.
QProcessEnvironment noDisplay()
{
    // Starts from the real environment, because the program may need the rest of it, such as
    // library paths, to run at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a test run often sets it to offscreen, and the program would then
    // start without a display for the wrong reason.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct ProgramRun
{
    // -1 stands for a run without a normal end. A Unix exit code lies between 0 and 255, so it
    // cannot be mistaken for one.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end and collects what it wrote. If it is still going after 60 seconds it
// is killed, a failure is recorded, and the caller gets -1 with empty texts, so the caller's own
// checks still run.
ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& env, const QString& workingDirectory = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(VELENTOR_EXECUTABLE), arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone, as a QProcess must not be destroyed while its
        // program runs.
        process.waitForFinished();
        ADD_FAILURE() << "velentor " << arguments.join(QLatin1Char(' ')).toStdString() << " did not end";
        return run;
    }
    // After a crash exitCode() means nothing, so it is replaced by -1 and cannot pass for a 0.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(Program, AnswersHelpAndVersionWithoutADisplay)
{
    const ProgramRun help = runProgram({QStringLiteral("--help")}, noDisplay());
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--data-folder ПАПКА"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--user-folder")));

    const ProgramRun version = runProgram({QStringLiteral("--version")}, noDisplay());
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // The preprocessor joins the two literals, so the version compared is the one this test was
    // built with. trimmed() takes off the line end.
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("Velentor " VELENTOR_VERSION));
}

TEST(Program, RefusesABadDataFolderWithoutADisplay)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString missing = temp.path() + QStringLiteral("/missing");
    // The first call parses well and fails at the folder itself; the other two, a missing name and
    // two folder options together, fail in the parser. All must end in the same way.
    const QStringList calls[] = {
        {QStringLiteral("--data-folder"), missing},
        {QStringLiteral("--data-folder")},
        {QStringLiteral("--data-folder"), missing, QStringLiteral("--user-folder")},
    };
    for (const QStringList& arguments : calls) {
        const ProgramRun run = runProgram(arguments, noDisplay());
        EXPECT_EQ(run.exitCode, velentor::app::kExitBadCall) << arguments.join(QLatin1Char(' ')).toStdString();
        // The message goes to the error stream under the program's name, and standard output stays
        // empty, so a script reading the output gets nothing by mistake.
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("velentor: "))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_TRUE(runProgram({QStringLiteral("--data-folder"), missing}, noDisplay()).err.contains(missing));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(Program, RefusesAnUnknownOptionQtLeavesOver)
{
    QProcessEnvironment env = noDisplay();
    // An unknown option passes the lenient reading and is refused in the strict one, after
    // QApplication has taken its own options. QApplication therefore has to start, and offscreen
    // lets it do so without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramRun run = runProgram({QStringLiteral("--no-such-option")}, env);
    EXPECT_EQ(run.exitCode, velentor::app::kExitBadCall);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--no-such-option"))) << run.err.toStdString();
}

// Starts the program (Qt's own -platform option in front, no display in the environment), waits until its
// working directory is the expected data folder, and ends it.
void expectStartsIn(const QStringList& options, const QString& home, const QString& startedIn, const QString& expected)
{
    QProcessEnvironment env = noDisplay();
    // The user folder is looked for under this temporary home, so the real ~/Velentor of whoever
    // runs the tests is left alone.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("VELENTOR_NO_KEYRING"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(startedIn);
    process.start(QStringLiteral(VELENTOR_EXECUTABLE),
                  QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} + options);
    // An ASSERT here leaves this helper only; the calling test goes on to its next line.
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
    // On Linux this link leads to the current directory of a running process, so the choice of
    // folder can be seen from outside without help from the program.
    const QString cwdLink = QStringLiteral("/proc/%1/cwd").arg(process.processId());
    QString cwd;
    // The program changes folder some time after its start, so the link is read again and again:
    // 600 rounds of 50 ms, about 30 seconds at most.
    for (int i = 0; i < 600 && process.state() == QProcess::Running; ++i) {
        // A new QFileInfo each round, because one object may keep what it read before.
        cwd = QFileInfo(cwdLink).symLinkTarget();
        if (cwd == expected)
            break;
        QThread::msleep(50);
    }
    // Noted before the kill, since afterwards the process is stopped in either case.
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(running) << "the program ended: " << process.readAllStandardError().toStdString();
    EXPECT_EQ(cwd, expected) << options.join(QLatin1Char(' ')).toStdString();
}

TEST(Program, WorksInTheFolderItIsToldOrStartedIn)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.path() + QStringLiteral("/home");
    const QString started = temp.path() + QStringLiteral("/started");
    const QString named = temp.path() + QStringLiteral("/named");
    // Velentor is left out on purpose: the program has to make that one itself.
    for (const QString& dir : {home, started, named})
        ASSERT_TRUE(QDir().mkpath(dir));

    // As the desktop entry starts it: ~/Velentor, made for its owner only.
    const mode_t oldMask = ::umask(022);
    // The program inherits the mask 022, under which a folder made in the ordinary way would get
    // 0755. The 0700 found below shows that the program narrows the rights itself.
    expectStartsIn({QStringLiteral("--user-folder")}, home, started, home + QStringLiteral("/Velentor"));
    ::umask(oldMask);
    EXPECT_EQ(modeOf(home + QStringLiteral("/Velentor")), 0700u);

    // By now home holds a Velentor folder from the run above, and still the starting folder is
    // used: an existing user folder is not picked up without --user-folder.
    expectStartsIn({}, home, started, started);
    expectStartsIn({QStringLiteral("--data-folder"), named}, home, started, named);
}

} // namespace

// An own main, because QProcess wants an application object and GoogleTest's ready-made main makes
// none. QCoreApplication is enough and keeps the tests themselves free of any display.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
