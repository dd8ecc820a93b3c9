// Strings from formats in the platform's syntax: the conversions the system's texts use.
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "platform/formats/Format.h"
#include "support/qt_printers.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace ziv;

TEST(Format, ConversionsWidthsAndFlags)
{
    struct Case {
        QString got;
        const char* expected;
    };
    const QString text = QStringLiteral("wörld");
    // Rounding follows the exact binary value: 2.5 and 2.25 are true ties and go to the even digit
    // (2 and 2.2), while the double nearest 0.005 lies slightly above it, so -0.005 gives -0.01. A
    // star takes its number from the arguments before the value: 4 is the width for 7, and 1 the
    // precision for 2.25. The smallest 64-bit integer is written as a subtraction because its
    // digits alone don't fit a signed literal.
    const Case cases[] = {
        {stringWithFormat("plain"), "plain"},
        {stringWithFormat("%@ and %@", text, QStringLiteral("b")), "wörld and b"},
        {stringWithFormat("%s", "utf-8 ö"), "utf-8 ö"},
        {stringWithFormat("%d %i %u", -12, 7, 3u), "-12 7 3"},
        {stringWithFormat("%ld %lu %lld %llu", -5L, 5UL, -6LL, 6ULL), "-5 5 -6 6"},
        {stringWithFormat("%qu", std::uint64_t(18446744073709551615ULL)), "18446744073709551615"},
        {stringWithFormat("%qd", std::int64_t(-9223372036854775807LL - 1)), "-9223372036854775808"},
        {stringWithFormat("%5.1f|%7.3f", 12.34, 0.0), " 12.3|  0.000"},
        {stringWithFormat("%f %.0f %.2f", 1.5, 2.5, -0.005), "1.500000 2 -0.01"},
        {stringWithFormat("%e %g %G", 12345.678, 0.0001, 1e20), "1.234568e+04 0.0001 1E+20"},
        {stringWithFormat("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10"},
        {stringWithFormat("%05d|%-5d|%+d|% d", 42, 42, 42, 42), "00042|42   |+42| 42"},
        {stringWithFormat("%.3d|%8.3f|%-8.2f|", 7, -3.14159, 2.0), "007|  -3.142|2.00    |"},
        {stringWithFormat("%c%c", 'O', 'K'), "OK"},
        {stringWithFormat("100%%"), "100%"},
        {stringWithFormat("Saving %d%% files", 40), "Saving 40% files"},
        {stringWithFormat("%2$@ %1$@", QStringLiteral("a"), QStringLiteral("b")), "b a"},
        {stringWithFormat("%*d|%.*f", 4, 7, 1, 2.25), "   7|2.2"},
        {stringWithFormat("%5s|%-5s|%.2s", "ab", "ab", "abc"), "   ab|ab   |ab"},
        {stringWithFormat("%p", static_cast<const void*>(nullptr)), "0x0"},
        {stringWithFormat("[%f] [%f] [%f] [%f]", 1.0, 0.5, 0.0, 1.0),
            "[1.000000] [0.500000] [0.000000] [1.000000]"},
    };
    // The expected literals are decoded as UTF-8, so that "ö" compares as one character and not as
    // its two bytes.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

TEST(Format, ObjectsAndValuesThroughTheirDescription)
{
    Ref<Array> array = Array::create({1, "x"});
    EXPECT_EQ(stringWithFormat("%@", Value(QStringLiteral("s"))), "s");
    EXPECT_EQ(stringWithFormat("%@", Value(42)), "42");
    // Compared with the array's own description, so the test holds whatever layout that text has.
    EXPECT_EQ(stringWithFormat("%@", array), array->description());
    // An empty Value and a null reference both print as (null).
    EXPECT_EQ(stringWithFormat("%@", Value()), "(null)");
    EXPECT_EQ(stringWithFormat("%@", Ref<Dictionary>()), "(null)");
    // A number held in a Value is unwrapped for a numeric conversion.
    EXPECT_EQ(stringWithFormat("%d", Value(12)), "12");
}

TEST(Format, BrokenFormatsAndMissingArgumentsNeverCrash)
{
    struct Case {
        QString got;
        const char* expected;
    };
    // Unfinished or unknown conversions are copied out as they stand, and surplus arguments are
    // ignored. The width in the last case is beyond 32 bits; its result is reduced to one word,
    // "clamped" when it has at most 4096 characters, so that a failure doesn't print a huge
    // string.
    const Case cases[] = {
        {stringWithFormat("%d and %@"), " and "}, // missing arguments write nothing
        {stringWithFormat("ends in %"), "ends in %"},
        {stringWithFormat("ends in %5."), "ends in %5."},
        {stringWithFormat("%k stays", 1), "%k stays"},
        {stringWithFormat("%d", 1, 2, 3), "1"},
        {stringWithFormat("%9999999999d", 1).size() <= 4096 ? QStringLiteral("clamped")
                                                            : QStringLiteral("huge"),
            "clamped"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

TEST(Format, ThirtyTwoBitConversionsOfThirtyTwoBitArguments)
{
    // "%d" of an int reads 32 bits as the platform did; a 64-bit argument is not cut short.
    EXPECT_EQ(stringWithFormat("%x", -1), "ffffffff");
    // All 32 bits of -1 are set, which reads as 4294967295 unsigned; the next check reads the same
    // bits back as signed.
    EXPECT_EQ(stringWithFormat("%u", -1), "4294967295");
    EXPECT_EQ(stringWithFormat("%d", 4294967295u), "-1");
    // Cut to 32 bits this would print 705032704.
    EXPECT_EQ(stringWithFormat("%d", qsizetype(5000000000)), "5000000000");
    // Only the low eight bits count: 300 - 256 = 44.
    EXPECT_EQ(stringWithFormat("%hhd", 300), "44");
}

TEST(Format, NumbersIgnoreTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale() call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    // Both locales write a decimal comma. If neither is installed, the call fails and the current
    // locale stays in force.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // A point is expected even so; 1.25 is a tie and rounds to 1.2, padded to five characters.
    EXPECT_EQ(stringWithFormat("%5.1f", 1.25), "  1.2");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}
