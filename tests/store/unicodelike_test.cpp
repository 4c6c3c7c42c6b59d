// The registered LIKE: one code point per '_', letter case ignored in every alphabet, SQLite's escape rules.

#include "storetestsupport.h"

#include "store/statement.h"
#include "store/storeerror.h"
#include "store/unicodelike.h"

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

} // namespace
} // namespace velentor::store::test
