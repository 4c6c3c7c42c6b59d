#include "accesschild.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>

#include <climits>

#include <csignal>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace velentor::app {

namespace {

const char* const kAccessPasswordVariable = "VELENTOR_ACCESS_PASSWORD";
const char* const kNewPasswordVariable = "VELENTOR_DB_PASSWORD";
// How velentor-db marks a library's own (English) words after its Russian message.
const QString kLibraryWords = QStringLiteral("Сообщение библиотеки ");

} // namespace

QString velentorDbProgram()
{
    const QString name = QStringLiteral("velentor-db");
    const QString override = qEnvironmentVariable("VELENTOR_DB_TOOL");
    if (!override.isEmpty())
        return QFileInfo(override).isExecutable() ? QFileInfo(override).absoluteFilePath() : QString();
    const QString here = QCoreApplication::applicationDirPath();
    QStringList candidates{here + QLatin1Char('/') + name};
#ifdef VELENTOR_DB_TOOL_FROM_APP
    candidates << QDir::cleanPath(here + QLatin1Char('/') + QStringLiteral(VELENTOR_DB_TOOL_FROM_APP) +
                                  QLatin1Char('/') + name);
#endif
    for (const QString& c : candidates) {
        const QFileInfo info(c);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the passwords typed for this conversion reach the child.
    env.remove(QString::fromLatin1(kAccessPasswordVariable));
    env.remove(QString::fromLatin1(kNewPasswordVariable));
    return env;
}

ChildRun runChild(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                  QProgressDialog* progress)
{
    ChildRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(env);
    // The passwords come from the environment: the child never waits for a prompt, on its input or on a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] {
        ::setsid();
#ifdef Q_OS_LINUX
        // A window killed meanwhile takes its child along, so no conversion goes on with nobody to place its result.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    });
    QByteArray pending;
    int shift = 0;
    const auto takeLines = [&](bool all) {
        pending += process.readAllStandardOutput();
        for (;;) {
            qsizetype end = pending.indexOf('\n');
            if (end < 0 && !(all && !pending.isEmpty()))
                break;
            if (end < 0)
                end = pending.size();
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (line.startsWith("TABLE ")) {
                run.tables << QString::fromUtf8(line.mid(6));
                continue;
            }
            if (line == "PASSWORD yes" || line == "PASSWORD no")
                continue;
            if (words.size() == 3 && words[0] == "PROGRESS") {
                bool okDone = false;
                bool okTotal = false;
                const qint64 done = words[1].toLongLong(&okDone);
                const qint64 total = words[2].toLongLong(&okTotal);
                if (okDone && okTotal && progress && total > 0) {
                    shift = 0;
                    while ((total >> shift) > INT_MAX)
                        ++shift;
                    progress->setMaximum(static_cast<int>(total >> shift));
                    progress->setValue(static_cast<int>(std::min(done, total) >> shift));
                }
                continue;
            }
            run.report += QString::fromUtf8(line) + QLatin1Char('\n');
        }
    };
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] { takeLines(false); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    if (progress) {
        const auto cancel = [&] {
            run.cancelled = true;
            loop.quit();
        };
        // The button, closing the dialog and Escape.
        QObject::connect(progress, &QProgressDialog::canceled, &loop, cancel);
        QObject::connect(progress, &QDialog::rejected, &loop, cancel);
    }
    process.start();
    if (!process.waitForStarted(-1))
        return run;
    run.started = true;
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        // Cancelled, or the program is quitting: the child's result is not wanted.
        run.cancelled = true;
        // The child leads its own process group (setsid above): whatever it started goes with it.
        if (const qint64 pid = process.processId(); pid > 0)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        process.kill();
        process.waitForFinished(-1);
    }
    takeLines(true);
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    // A library's own words come on lines of their own, marked; they go to the box's details.
    QStringList message;
    QStringList detail;
    for (const QString& line : QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'))) {
        if (line.startsWith(kLibraryWords))
            detail << line;
        else if (!line.trimmed().isEmpty())
            message << line;
    }
    run.message = message.join(QLatin1Char('\n')).trimmed();
    run.detail = detail.join(QLatin1Char('\n'));
    run.report = run.report.trimmed();
    return run;
}

} // namespace velentor::app
