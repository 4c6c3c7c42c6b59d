#pragma once

// A family's Access database becomes their Velentor database from the window. The conversion runs in a child
// process; here a fake velentor-db (a shell script written by the test) honours the command line of
// `velentor-db import` and makes the new database with the real `velentor-db demo`.

#include "windowfixture.h"

#include "app/accessconversion.h"
#include "dbfile/dbfile.h"
#include "store/query.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using velentor::app::NewPasswordAnswer;
using velentor::testing::FixedPassword;
using velentor::testing::WindowFixture;

namespace velentor::testing::conversion {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The first page of a Jet 4 file as far as the header check reads it, and some content after it.
inline QByteArray accessBytes(char fill = 'a')
{
    QByteArray b("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24);
    b += QByteArray(4096 - b.size(), fill);
    return b;
}

inline QString shellQuoted(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

struct FakeTool
{
    QString accessPassword; // empty: the Access file has none
    // ok; fail (exit 1 while converting); crash; slow (waits to be cancelled); badcheck (--check refuses the file);
    // badresult (exit 0 but the new file is no database); unrunnable (no program behind the file); foreign (the
    // file holds none of the program's tables); diskfull (says the new file, by its temporary name, found no room);
    // detail (a message with the library's words after it)
    QString mode = QStringLiteral("ok");
};

class AccessConversion : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(m_toolDir.isValid());
        m_previousTool = qgetenv("VELENTOR_DB_TOOL");
        writeTool({});
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        if (m_previousTool.isNull())
            qunsetenv("VELENTOR_DB_TOOL");
        else
            qputenv("VELENTOR_DB_TOOL", m_previousTool);
    }

    QString toolPath() const { return m_toolDir.filePath(QStringLiteral("velentor-db")); }
    QString logPath() const { return m_toolDir.filePath(QStringLiteral("calls.log")); }
    QString envLogPath() const { return m_toolDir.filePath(QStringLiteral("env.log")); }
    QString outsideFolder() const { return m_toolDir.path(); }
    QString keptPath(const QString& name = QStringLiteral("DB_Velentor (Access).mdb")) const
    {
        return dataFolder() + QLatin1Char('/') + name;
    }
    QString reportPath() const { return dataFolder() + QStringLiteral("/Отчёт о преобразовании базы Access.txt"); }

    void writeTool(const FakeTool& tool)
    {
        const QString script = QStringLiteral(R"(#!/bin/sh
ACCESS_PASSWORD=%1
MODE=%2
REAL=%3
LOG=%4
ENVLOG=%5
printf '%s\n' "$*" >> "$LOG"
[ "$1" = import ] || exit 2
shift
if [ "$1" = --check ]; then
  f=$2
  magic=$(dd if="$f" bs=1 skip=4 count=15 2>/dev/null)
  if [ "$MODE" = badcheck ] || { [ "$magic" != "Standard Jet DB" ] && [ "$magic" != "Standard ACE DB" ]; }; then
    echo "Файл «$f» повреждён: его страницы не читаются. Восстановите его в Microsoft Access." >&2
    exit 1
  fi
  if [ "$MODE" = foreign ]; then echo "TABLE Заказы"; echo "TABLE Клиенты"; else echo "TABLE Таб_БАК"; fi
  if [ -n "$ACCESS_PASSWORD" ]; then
    echo "PASSWORD yes"
    if [ "${VELENTOR_ACCESS_PASSWORD-}" != "$ACCESS_PASSWORD" ]; then echo "Неверный пароль базы Access." >&2; exit 3; fi
  else
    echo "PASSWORD no"
  fi
  exit 0
fi
report=
while :; do
  case "$1" in
    --progress) shift ;;
    --report-file) report=$2; shift 2 ;;
    --no-report-file) shift ;;
    *) break ;;
  esac
done
src=$1
new=$2
[ -e "$new" ] && { echo "exists" >&2; exit 1; }
if [ -n "$ACCESS_PASSWORD" ] && [ "${VELENTOR_ACCESS_PASSWORD-}" != "$ACCESS_PASSWORD" ]; then exit 3; fi
printf 'access=%s new=%s\n' "${VELENTOR_ACCESS_PASSWORD-}" "${VELENTOR_DB_PASSWORD-}" >> "$ENVLOG"
echo "PROGRESS 0 5"
case "$MODE" in
  fail) echo "Файл базы Access «$src» повреждён: таблица Таб_БАК прочитана не вся." >&2; exit 1 ;;
  diskfull) echo "База «$new» не создана: на диске, где лежит файл «$new», не осталось места." >&2; exit 1 ;;
  detail) printf '%s\n%s\n' "Файл «$src» повреждён: каталог таблиц не читается." \
            "Сообщение библиотеки mdbtools (на английском): offset 12 is beyond EOF" >&2; exit 1 ;;
  slow) : > "$new.part"; sleep 60 & echo $! > "$LOG.sleep"; echo "PROGRESS 1 5"; wait; exit 0 ;;
  crash) : > "$new.part"; kill -SEGV $$ ;;
  badresult) echo "PROGRESS 5 5"; printf 'not a database' > "$new"; exit 0 ;;
esac
sleep 0.3
echo "PROGRESS 2 5"
"$REAL" demo "$new.part" > /dev/null 2>&1 || exit 1
echo "PROGRESS 5 5"
mv "$new.part" "$new"
echo "Перенос базы данных Access «$src»"
echo "в новую базу данных Velentor «$new»"
text="Таб_БАК: прочитано 5, записано 5."
echo "$text"
[ -n "$report" ] && echo "$text" > "$report"
exit 0
)")
                                   .arg(shellQuoted(tool.accessPassword), shellQuoted(tool.mode),
                                        shellQuoted(QStringLiteral(VELENTOR_DB_EXECUTABLE)), shellQuoted(logPath()),
                                        shellQuoted(envLogPath()));
        writeFile(toolPath(),
                  tool.mode == QStringLiteral("unrunnable") ? QByteArray("#!/нет/такой/оболочки\n") : script.toUtf8());
        QFile::setPermissions(toolPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VELENTOR_DB_TOOL", QFile::encodeName(toolPath()));
    }

    QStringList folderEntries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList kinds() const
    {
        QStringList out;
        for (const auto& b : dialogs.boxes)
            out << b.kind;
        return out;
    }

    // While the window converts, samples the progress dialog: the event loop runs, so this timer fires.
    struct ProgressSeen
    {
        int maximum = 0;
        int value = 0;
        QString barName;
        QString cancelName;
    };
    std::unique_ptr<QTimer> watchProgress(ProgressSeen& seen, bool cancelOnceUnderWay = false)
    {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(20);
        QObject::connect(timer.get(), &QTimer::timeout, [this, &seen, cancelOnceUnderWay] {
            if (!window)
                return;
            auto* dialog = window->findChild<QProgressDialog*>(QStringLiteral("ПреобразованиеAccess"));
            if (!dialog || !dialog->isVisible())
                return;
            // The range is set by the first progress line; the dialog may be sampled before it.
            seen.maximum = dialog->maximum();
            seen.value = std::max(seen.value, dialog->value());
            if (auto* bar = dialog->findChild<QProgressBar*>())
                seen.barName = bar->accessibleName();
            if (auto* cancel = dialog->findChild<QPushButton*>())
                seen.cancelName = cancel->accessibleName();
            if (cancelOnceUnderWay && dialog->value() >= 1) {
                auto* cancel = dialog->findChild<QPushButton*>();
                if (cancel)
                    cancel->click();
            }
        });
        timer->start();
        return timer;
    }

    QString env() const { return QString::fromUtf8(readAll(envLogPath())); }

private:
    QTemporaryDir m_toolDir;
    QByteArray m_previousTool;
};

} // namespace velentor::testing::conversion

using namespace velentor::testing::conversion;
