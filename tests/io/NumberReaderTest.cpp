#include "io/NumberReader.h"

#include "io/NumberParser.h"

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

TEST(NumberReader, ReadsFloatsAsScanfDoes) {
    struct Case {
        const char* text;
        int count;
        float expected[3];
    } cases[] = {
        {"1e3 -2.5 .5", 3, {1000.0f, -2.5f, 0.5f}},
        {"  \t1\n2   3 trailing", 3, {1, 2, 3}},
        {"1 2", 2, {1, 2, 0}},
        {"1,2,3", 1, {1, 0, 0}},
        {"+4 0x1p3 5.", 3, {4, 8, 5}},
        {"0x 7", 0, {0, 0, 0}}, // "0x" without digits is no number to scanf
        {"abc", 0, {0, 0, 0}},
        {"", 0, {0, 0, 0}},
        {"1e60 -1e60 1e-60", 3, {INFINITY, -INFINITY, 0}},
        {"1.5x 2", 1, {1.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float v[3] = {0, 0, 0};
        EXPECT_EQ(NumberReader::readFloats(c.text, v, 3), c.count);
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(v[k], c.expected[k]);
    }
    EXPECT_EQ(NumberReader::readFloats(nullptr, nullptr, 3), 0);
}

TEST(NumberReader, SinglePrecisionWidenedAndLocaleIndependent) {
    float v = 0;
    ASSERT_EQ(NumberReader::readFloats("0.1", &v, 1), 1);
    EXPECT_EQ(double(v), 0.10000000149011612);
    // A locale with a decimal comma must not change how files are read.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(NumberReader::readFloats("2.5", &v, 1), 1);
        EXPECT_EQ(v, 2.5f);
        std::setlocale(LC_NUMERIC, "C");
    }
    EXPECT_EQ(NumberReader::readFloats("nan", &v, 1), 1);
    EXPECT_TRUE(std::isnan(v));
}

TEST(NumberReader, ReadsIntegersWithSaturation) {
    int v = 7;
    EXPECT_TRUE(NumberReader::readInt(" -12abc", &v));
    EXPECT_EQ(v, -12);
    EXPECT_TRUE(NumberReader::readInt("+3.9", &v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(NumberReader::readInt("99999999999999999999", &v));
    EXPECT_EQ(v, INT_MAX);
    EXPECT_TRUE(NumberReader::readInt("-99999999999999999999", &v));
    EXPECT_EQ(v, INT_MIN);
    v = 7;
    EXPECT_FALSE(NumberReader::readInt("x1", &v));
    EXPECT_FALSE(NumberReader::readInt("-", &v));
    EXPECT_FALSE(NumberReader::readInt(nullptr, &v));
    EXPECT_EQ(v, 7);
}

// The readers' numbers are glibc's "%f", "%d" and "%s" exactly: each case below
// is what this machine's sscanf gives (the table states it, and every row is
// also checked against sscanf itself, so a libc that reads otherwise shows).
namespace {

/// What sscanf's "%f%n" makes of `text`: whether a number was read, its value
/// and how many characters it consumed.
struct Scan {
    bool read = false;
    float value = 0;
    int consumed = 0;
};

Scan scanfFloat(const char* text) {
    Scan s;
    s.read = std::sscanf(text, "%f%n", &s.value, &s.consumed) == 1;
    return s;
}

Scan parserFloat(const std::string& text) {
    Scan s;
    const char* p = text.data();
    s.read = NumberParser::parseFloat(p, text.data() + text.size(), s.value);
    s.consumed = s.read ? int(p - text.data()) : 0;
    return s;
}

bool sameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0; // -0 and 0 differ too
}

/// "%f %f %f" through sscanf: how many numbers, and which.
int scanfThree(const char* text, float* v) {
    const int n = std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
    return n < 0 ? 0 : n;
}

/// Runs a check in the "C" numeric locale, which the readers always follow.
class CLocale {
public:
    CLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) { std::setlocale(LC_NUMERIC, "C"); }
    ~CLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

private:
    std::string saved_;
};

void expectAgreesWithScanf(const std::string& text) {
    const Scan want = scanfFloat(text.c_str());
    const Scan got = parserFloat(text);
    ASSERT_EQ(got.read, want.read) << '"' << text << '"';
    if (!want.read)
        return;
    ASSERT_EQ(got.consumed, want.consumed) << '"' << text << '"';
    ASSERT_TRUE(sameFloat(got.value, want.value))
        << '"' << text << "\": " << got.value << " against " << want.value;
    float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    const int n = scanfThree(text.c_str(), a);
    ASSERT_EQ(NumberReader::readFloats(text.c_str(), b, 3), n) << '"' << text << '"';
    for (int k = 0; k < n; ++k)
        ASSERT_TRUE(sameFloat(b[k], a[k])) << '"' << text << "\" number " << k;
}

} // namespace

TEST(ScanfNumbers, FloatsWhereScanfAndStrtofPartAreReadAsScanfReadsThem) {
    CLocale c;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* text;
        int count;         ///< numbers "%f %f %f" reads
        float values[3];   ///< the numbers read
        int firstConsumed; ///< characters the first "%f" takes (0 when it fails)
    };
    const Case cases[] = {
        // An exponent letter is taken even without digits: the number is what
        // comes before it, and the next number follows.
        {"1e 2 3", 3, {1, 2, 3}, 2},
        {"1e+ 2 3", 3, {1, 2, 3}, 3},
        {"1E- 3 4", 3, {1, 3, 4}, 3},
        {"1.5e-x 2", 1, {1.5f}, 5},
        {"1e2e3 4", 1, {100}, 3},
        {"e5 1", 0, {}, 0},
        // "0x" needs a hexadecimal digit or a point after it.
        {"0x 1 2", 0, {}, 0},
        {"0X 1", 0, {}, 0},
        {"0xg 1", 0, {}, 0},
        {"-0x 1", 0, {}, 0},
        {"0x. 2", 2, {0, 2}, 3},
        {"0x.p1 2", 1, {0}, 3},
        {"0x1p 2 3", 3, {1, 2, 3}, 4},
        {"0x1.8p1 2", 2, {3, 2}, 7},
        {"0x1P-2 3", 2, {0.25f, 3}, 6},
        {"0xe 1", 2, {14, 1}, 3},
        {"00x1 2", 1, {0}, 2},
        // "nan" is read without its parenthesised tail, which then stops the
        // vector; "inf" followed by 'i' must be the whole "infinity".
        {"nan(123) 1 2", 1, {nan}, 3},
        {"NaN() 1", 1, {nan}, 3},
        {"nanx 1", 1, {nan}, 3},
        {"-nan 1", 2, {-nan, 1}, 4},
        {"infinit 1 2", 0, {}, 0},
        {"infin 1", 0, {}, 0},
        {"info 1", 1, {inf}, 3},
        {"inf 1 2", 3, {inf, 1, 2}, 3},
        {"INFINITY 2", 2, {inf, 2}, 8},
        {"-inFinItY 2", 2, {-inf, 2}, 9},
        {"in 1", 0, {}, 0},
        {"na 1", 0, {}, 0},
        // Points and signs.
        {"1..2 3", 3, {1, 0.2f, 3}, 2},
        {"1.e3 2", 2, {1000, 2}, 4},
        {". 1 2", 0, {}, 0},
        {"-. 1", 0, {}, 0},
        {"+ 1 2", 0, {}, 0},
        {"--1 2", 0, {}, 0},
        {"+-1", 0, {}, 0},
        {"1,5 2", 1, {1}, 1},
        {"", 0, {}, 0},
        {" \t\n", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The table states glibc's answers; sscanf confirms them on this machine.
        float viaScanf[3] = {0, 0, 0};
        ASSERT_EQ(scanfThree(c.text, viaScanf), c.count) << "the C library reads otherwise";
        ASSERT_EQ(scanfFloat(c.text).consumed, c.firstConsumed) << "the C library reads otherwise";
        float v[3] = {0, 0, 0};
        ASSERT_EQ(NumberReader::readFloats(c.text, v, 3), c.count);
        for (int k = 0; k < c.count; ++k)
            EXPECT_TRUE(sameFloat(v[k], c.values[k])) << "number " << k << ": " << v[k];
        const Scan got = parserFloat(c.text);
        EXPECT_EQ(got.read, c.firstConsumed > 0);
        EXPECT_EQ(got.consumed, c.firstConsumed);
    }
}

TEST(ScanfNumbers, IntegersAreReadAsScanfReadsThemWithinTheRangeOfInt) {
    CLocale c;
    struct Case {
        const char* text;
        bool read;
        int value;
        int consumed;
    };
    const Case cases[] = {
        {"12 3", true, 12, 2},
        {"1.5", true, 1, 1},
        {"1e3", true, 1, 1},
        {"012", true, 12, 3},
        {"-0x10", true, 0, 2},
        {"+5", true, 5, 2},
        {"+ 1", false, 0, 0},
        {"- 5", false, 0, 0},
        {"+-1", false, 0, 0},
        {" \t-7x", true, -7, 4},
        {"-2147483648", true, INT_MIN, 11},
        {"x", false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        int want = 0, consumed = 0;
        ASSERT_EQ(std::sscanf(k.text, "%d%n", &want, &consumed) == 1, k.read);
        if (k.read) {
            ASSERT_EQ(want, k.value);
            ASSERT_EQ(consumed, k.consumed);
        }
        const char* p = k.text;
        int got = 0;
        ASSERT_EQ(NumberParser::parseInt(p, k.text + std::strlen(k.text), got), k.read);
        if (k.read) {
            EXPECT_EQ(got, k.value);
            EXPECT_EQ(p - k.text, k.consumed);
        }
    }
}

// Texts made of the pieces numbers are built from, and of bytes at random,
// read by the parser and by sscanf: every answer, the characters consumed and
// every bit of the value agree.
TEST(ScanfNumbers, GeneratedTextsAgreeWithScanf) {
    CLocale c;
    static const char* const kPieces[] = {"0",
                                          "1",
                                          "7",
                                          "42",
                                          "00",
                                          "9999999999",
                                          ".",
                                          "..",
                                          "e",
                                          "E",
                                          "e+",
                                          "e-",
                                          "p",
                                          "P",
                                          "p+",
                                          "x",
                                          "0x",
                                          "0X",
                                          "a",
                                          "f",
                                          "F",
                                          "+",
                                          "-",
                                          " ",
                                          "\t",
                                          "i",
                                          "n",
                                          "N",
                                          "nan",
                                          "NAN",
                                          "inf",
                                          "INF",
                                          "inity",
                                          "in",
                                          "t",
                                          "y",
                                          "(",
                                          ")",
                                          "(12)",
                                          "_",
                                          "1e-50",
                                          "1e50",
                                          "1e39",
                                          "3.4028236e38",
                                          "7e-46",
                                          "1e-45",
                                          "0x1p-149",
                                          "0x1p-150",
                                          "0x1.fffffep127",
                                          "0x1.ffffffp127",
                                          ",",
                                          "#"};
    std::mt19937 random(2024);
    auto generatedText = [&] {
        std::string s;
        const int pieces = int(random() % 7);
        for (int k = 0; k < pieces; ++k)
            s += kPieces[random() % (sizeof kPieces / sizeof *kPieces)];
        return s;
    };
    for (int round = 0; round < 200000; ++round)
        expectAgreesWithScanf(generatedText());

    static const char kBytes[] = "0123456789.eEpPxX+-iInNaAfFtTyY()_ \t\n,";
    for (int round = 0; round < 100000; ++round) {
        std::string s(random() % 12, ' ');
        for (char& ch : s)
            ch = kBytes[random() % (sizeof kBytes - 1)];
        expectAgreesWithScanf(s);
    }
}

TEST(ScanfNumbers, GeneratedIntegersAndWordsAgreeWithScanf) {
    CLocale c;
    std::mt19937 random(7);
    static const char kBytes[] = "0123456789+- \t\v\f\r\nx.a";
    for (int round = 0; round < 100000; ++round) {
        std::string s(random() % 14, ' ');
        for (char& ch : s)
            ch = kBytes[random() % (sizeof kBytes - 1)];
        long wide = 0;
        int want = 0, consumed = 0;
        const bool read = std::sscanf(s.c_str(), "%d%n", &want, &consumed) == 1;
        // Beyond int scanf's answer is undefined (glibc wraps); the parser
        // saturates instead, so absurd indices stay absurd. Compare in range only.
        if (read && (std::sscanf(s.c_str(), "%ld", &wide) != 1 || wide != long(want)))
            continue;
        const char* p = s.data();
        int got = 0;
        ASSERT_EQ(NumberParser::parseInt(p, s.data() + s.size(), got), read) << '"' << s << '"';
        if (read) {
            ASSERT_EQ(got, want) << '"' << s << '"';
            ASSERT_EQ(p - s.data(), consumed) << '"' << s << '"';
        }

        char word[32];
        int wordEnd = 0;
        const bool hasWord = std::sscanf(s.c_str(), "%31s%n", word, &wordEnd) == 1;
        const char* w = s.data();
        const char *wb = nullptr, *we = nullptr;
        ASSERT_EQ(NumberParser::parseWord(w, s.data() + s.size(), wb, we), hasWord);
        if (hasWord) {
            EXPECT_EQ(std::string(wb, we), word);
            EXPECT_EQ(w - s.data(), wordEnd);
        }
    }
}

// Where a scan ends, and what it leaves unread but for white space: the part
// a finding says is ignored.
TEST(NumberReader, SaysWhereTheScanEndedAndWhatIsLeft) {
    struct Case {
        const char* text;
        int count; ///< numbers asked for; 0 for one integer
        std::ptrdiff_t stop;
        const char* rest;
    };
    const Case cases[] = {
        {"1,5", 1, 1, ",5"},       {"1.5cm", 1, 3, "cm"},
        {"0 1 0,5", 3, 5, ",5"},   {"0 1 0 5", 3, 5, "5"},
        {"1 2 3  \t\n", 3, 5, ""}, {"1e", 1, 2, ""},       // the scanner takes the exponent letter
        {"1e+x", 1, 3, "x"},                               // and its sign
        {"nan(1)", 1, 3, "(1)"},   {" abc ", 1, 0, "abc"}, // nothing read: all of it is left
        {"1.5", 0, 1, ".5"},       {"0x1", 0, 1, "x1"},
        {" 7 ", 0, 2, ""},         {"-3;", 0, 2, ";"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* stop = nullptr;
        if (c.count > 0) {
            float v[3];
            NumberReader::readFloats(c.text, v, c.count, &stop);
        } else {
            int v;
            NumberReader::readInt(c.text, &v, &stop);
        }
        EXPECT_EQ(stop - c.text, c.stop);
        EXPECT_EQ(NumberReader::rest(stop), c.rest);
    }
    const char* stop = "x";
    EXPECT_EQ(NumberReader::readFloats(nullptr, nullptr, 3, &stop), 0);
    EXPECT_EQ(stop, nullptr);
    EXPECT_EQ(NumberReader::rest(stop), "");
}
