// The registered LIKE against a small reference matcher (dynamic programming over case-folded code points), both
// called directly and through the engine. Input: pattern NUL text [NUL escape].

#include "fuzzsupport.h"
#include "store/connection.h"
#include "store/statement.h"
#include "store/storeerror.h"
#include "store/unicodelike.h"

#include <QTemporaryDir>

#include <optional>
#include <vector>

using namespace velentor;
using namespace velentor::store;
using fuzz::check;

namespace {

std::vector<char32_t> folded(const QString& s)
{
    const QList<uint> u = s.toCaseFolded().toUcs4();
    return {u.begin(), u.end()};
}

// SQLite's LIKE over whole characters: '%' any run, '_' one character, escape makes the next one literal and a
// trailing escape matches nothing; case folded with QString::toCaseFolded.
bool referenceLike(const QString& pattern, const QString& text, std::optional<char32_t> escape)
{
    const std::vector<char32_t> p = folded(pattern), t = folded(text);
    std::optional<char32_t> e;
    if (escape)
        e = folded(QString::fromUcs4(&*escape, 1)).at(0);
    struct Step
    {
        int kind; // 0 literal, 1 '_', 2 '%'
        char32_t ch;
    };
    std::vector<Step> steps;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (e && p[i] == *e) {
            if (i + 1 == p.size())
                return false;
            steps.push_back({0, p[++i]});
        } else {
            steps.push_back({p[i] == U'%' ? 2 : p[i] == U'_' ? 1 : 0, p[i]});
        }
    }
    // can[j]: the steps so far match the first j characters.
    std::vector<char> can(t.size() + 1, 0), next(t.size() + 1, 0);
    can[0] = 1;
    for (const Step& s : steps) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t j = 0; j <= t.size(); ++j) {
            if (s.kind == 2)
                next[j] = can[j] || (j > 0 && next[j - 1]);
            else if (j > 0 && can[j - 1] && (s.kind == 1 || t[j - 1] == s.ch))
                next[j] = 1;
        }
        can.swap(next);
    }
    return can[t.size()] != 0;
}

// One database file for the whole run, in a folder removed at exit.
Connection& connection()
{
    struct Db
    {
        QTemporaryDir dir;
        Connection c;
        Db() { c.open(dir.filePath(QStringLiteral("like.db")), QString(), Connection::OpenMode::CreateIfMissing); }
    };
    static Db db;
    return db.c;
}

QString show(const QString& s)
{
    return QString::fromLatin1(s.toUtf8().toHex(' '));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initQt(argc, argv);
    connection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 2048) // the reference is quadratic
        return 0;
    const QList<QByteArray> fields = fuzz::parts(data, size);
    const QString pattern = QString::fromUtf8(fields.value(0));
    const QString text = QString::fromUtf8(fields.value(1));
    const bool withEscape = fields.size() > 2;
    const QString escapeText = withEscape ? QString::fromUtf8(fields.value(2)) : QString();
    const QList<uint> escapeChars = escapeText.toUcs4();
    std::optional<char32_t> escape;
    if (withEscape && escapeChars.size() == 1)
        escape = escapeChars.first();

    const QString what =
        QStringLiteral("text [%1] LIKE pattern [%2] escape [%3]").arg(show(text), show(pattern), show(escapeText));
    bool expected = false;
    if (!withEscape || escape) {
        expected = referenceLike(pattern, text, escape);
        check(unicodeLike(pattern, text, escape) == expected, QStringLiteral("direct: ") + what);
    }

    Statement st(connection(),
                 withEscape ? QStringLiteral("SELECT ?1 LIKE ?2 ESCAPE ?3") : QStringLiteral("SELECT ?1 LIKE ?2"));
    st.bind(1, text);
    st.bind(2, pattern);
    if (withEscape)
        st.bind(3, escapeText);
    try {
        check(st.step(), QStringLiteral("no row: ") + what);
        check(withEscape ? escape.has_value() : true,
              QStringLiteral("an escape of %1 characters was accepted: ").arg(escapeChars.size()) + what);
        check(st.columnInt(0) == (expected ? 1 : 0), QStringLiteral("engine: ") + what);
    } catch (const StoreError& e) {
        // Only an escape that is not one character may be refused.
        check(withEscape && !escape, QStringLiteral("refused (%1): ").arg(e.message()) + what);
    }
    return 0;
}
