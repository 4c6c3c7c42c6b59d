// The registered LIKE: one code point per '_', letter case ignored in every alphabet, SQLite's escape rules.

#include "storetestsupport.h"

#include "store/statement.h"
#include "store/storeerror.h"
#include "store/unicodelike.h"

#include <string>
#include <utility>

namespace velentor::store::test {
namespace {

class UnicodeLikeTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_connection.open(path(), QString(), Connection::OpenMode::CreateIfMissing);
    }

    // 1, 0, or -1 for NULL, as the engine answers "text LIKE pattern [ESCAPE escape]".
    int like(const QString& text, const QString& pattern, const QVariant& escape = QVariant())
    {
        Statement st(m_connection,
                     escape.isValid() ? QStringLiteral("SELECT ? LIKE ? ESCAPE ?") : QStringLiteral("SELECT ? LIKE ?"));
        st.bind(1, text);
        st.bind(2, pattern);
        if (escape.isValid())
            st.bind(3, escape);
        EXPECT_TRUE(st.step());
        return st.columnValue(0).isNull() ? -1 : static_cast<int>(st.columnInt(0));
    }

    Connection m_connection;
};

TEST_F(UnicodeLikeTest, MatchesWholeCharactersIgnoringCase)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* escape; // nullptr: no ESCAPE clause
        int result;
    };
    const Case cases[] = {
        {"😀", "_", nullptr, 1},     {"😀", "__", nullptr, 0},
        {"a😀b", "a_b", nullptr, 1}, {"a😀b", "a__b", nullptr, 0},
        {"😀😀x", "%_x", nullptr, 1}, {"ПРИВЕТ", "привет", nullptr, 1},
        {"Ёжик", "ё%", nullptr, 1}, {"Ёжик", "е%", nullptr, 0}, // Е and Ё are different letters
        {"𐐀", "𐐨", nullptr, 1},                                 // Deseret capital and small letter, outside the BMP
        {"ab", "a%%b", nullptr, 1}, {"", "%", nullptr, 1},
        {"", "_", nullptr, 0},      {"a%", "a😀%", "😀", 1}, // an escape character outside the BMP
        {"ab", "a😀%", "😀", 0},      {"a😀", "a😀😀", "😀", 1},
        {"a_b", "a!_b", "!", 1},    {"axb", "a!_b", "!", 0},
        {"a", "a!", "!", 0}, // a pattern ending in the escape character matches nothing
        {"a!", "a!", "!", 0},       {"A!", "a!!", "!", 1},
        {"Xb", "xb", "X", 0}, // the escape character folds like the pattern: "xb" is an escaped "b"
        {"b", "xb", "X", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " LIKE " + c.pattern + (c.escape ? std::string(" ESCAPE ") + c.escape : ""));
        const QVariant escape = c.escape ? QVariant(QString::fromUtf8(c.escape)) : QVariant();
        EXPECT_EQ(like(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), escape), c.result);
        std::optional<char32_t> e;
        if (c.escape)
            e = QString::fromUtf8(c.escape).toUcs4().front();
        EXPECT_EQ(unicodeLike(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text), e), c.result == 1);
    }
}

TEST_F(UnicodeLikeTest, NullGivesNullAndAnEscapeMustBeOneCharacter)
{
    EXPECT_EQ(like(QStringLiteral("a"), QStringLiteral("a"), QVariant(QMetaType::fromType<QString>())), -1);
    Statement nullText(m_connection, QStringLiteral("SELECT NULL LIKE 'a'"));
    ASSERT_TRUE(nullText.step());
    EXPECT_TRUE(nullText.columnValue(0).isNull());
    for (const QString& escape : {QStringLiteral("ab"), QString(QLatin1String("")), QStringLiteral("😀😀")}) {
        SCOPED_TRACE(escape.toStdString());
        EXPECT_THROW(like(QStringLiteral("a"), QStringLiteral("a"), escape), StoreError);
    }
}

// A filter matches one pattern against every row and prepares it once per statement; what it keeps must still
// follow a pattern or escape that changes from row to row, and a pattern bound anew.
TEST_F(UnicodeLikeTest, APatternKeptForAStatementFollowsItsArguments)
{
    m_connection.exec(QStringLiteral("CREATE TABLE r (n INTEGER, t TEXT, p TEXT, e TEXT)"));
    m_connection.exec(QStringLiteral("INSERT INTO r VALUES (1, 'a_b', 'a!_b', '!'), (2, 'a!xb', 'a!_b', 'x'), "
                                     "(3, 'a!qb', 'a%', '!'), (4, 'a_b', 'b%', 'x'), (5, 'a_b', NULL, NULL)"));
    // The row results in order, "N" for NULL.
    const auto results = [this](const QString& like) {
        Statement st(m_connection, QStringLiteral("SELECT %1 FROM r ORDER BY n").arg(like));
        std::string out;
        while (st.step())
            out += st.columnValue(0).isNull() ? std::string("N") : std::to_string(st.columnInt(0));
        return out;
    };
    EXPECT_EQ(results(QStringLiteral("t LIKE 'a!_b' ESCAPE e")), "1100N");
    EXPECT_EQ(results(QStringLiteral("t LIKE p ESCAPE '!'")), "1010N");
    EXPECT_EQ(results(QStringLiteral("t LIKE p")), "0110N");
    EXPECT_EQ(results(QStringLiteral("t LIKE p ESCAPE e")), "1110N");

    Statement st(m_connection, QStringLiteral("SELECT n FROM r WHERE t LIKE ? ORDER BY n"));
    for (const auto& [pattern, rows] : {std::pair{"a!%", "23"}, std::pair{"A_B", "145"}}) {
        SCOPED_TRACE(pattern);
        st.reset();
        st.bind(1, QString::fromLatin1(pattern));
        std::string found;
        while (st.step())
            found += std::to_string(st.columnInt(0));
        EXPECT_EQ(found, rows);
    }
}

} // namespace
} // namespace velentor::store::test
