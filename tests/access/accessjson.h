#pragma once

// The test files' catalogues: beside each Access file a JSON file with its exact content (every table's columns
// with their Access types, the keys of deleted rows, every row in key order). Compares what the reader or the
// converted database holds with it, value by value.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

namespace velentor::access::test {

inline QString accessTestData()
{
    return QStringLiteral(VELENTOR_ACCESS_TEST_DATA);
}

// The project's shared test folder with the large lifetime file; absent in a bare clone.
inline QString sharedAccessFolder()
{
    return QStringLiteral(VELENTOR_SHARED_ACCESS);
}

// A test file kept compressed («NAME.gz» in the test data) unpacked into `folder`; its path there, or "" when gzip
// fails.
inline QString unpacked(const QString& gzName, const QString& folder)
{
    const QString target = folder + QLatin1Char('/') + gzName.chopped(3);
    QProcess gzip;
    gzip.setStandardOutputFile(target);
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), accessTestData() + QLatin1Char('/') + gzName});
    if (!gzip.waitForFinished(60000) || gzip.exitStatus() != QProcess::NormalExit || gzip.exitCode() != 0)
        return {};
    return target;
}

struct SmallFile
{
    const char* name;
    const char* password;
};

inline const SmallFile kSmallFiles[] = {
    {"traps_v2000.mdb", "Semya-2003"},
    {"traps_v2003.mdb", "Здоровье_Семьи"},
    {"traps_v2007.accdb", ""},
};

inline void PrintTo(const SmallFile& file, std::ostream* out)
{
    *out << file.name;
}

// A test name part for each file: traps_v2000_mdb.
inline std::string testName(const ::testing::TestParamInfo<SmallFile>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

inline QJsonObject loadCatalogue(const QString& accessPath)
{
    QString jsonPath = accessPath;
    jsonPath.truncate(jsonPath.lastIndexOf(QLatin1Char('.')));
    QFile f(jsonPath + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

inline double parseDouble(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    double v = 0;
    std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    return v;
}

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Exact decimal text without trailing zeros, "-0" as "0".
inline QString normalDecimal(QString text)
{
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace velentor::access::test
