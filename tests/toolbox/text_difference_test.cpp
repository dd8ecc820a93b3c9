/*
 * Checks text differences in two ways: by the exact edit script, and by replaying a script on a
 * copy of the old text. edit_graph_string fills an array of typed ranges,
 * textReplacementsFromEditScript turns that array and both lengths into replacements, and
 * applyTextReplacements works them into the copy with the new text at hand. The replays look at
 * the resulting string alone, so they hold whatever shape the script takes.
 */
#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"
#include "toolbox/TextDifference.h"

#include <gtest/gtest.h>

using namespace ziv;

namespace {
// Writes each run as type:location+length, where type 0 is kept, 1 inserted and -1 deleted text.
// Deletions count positions in the first string, insertions in the second.
QString script(const Array& runs)
{
    QStringList out;
    for (const Value& v : runs) {
        auto d = v.toDictionary();
        Range r = d->objectForKey(QStringLiteral("range")).toRange();
        out << QStringLiteral("%1:%2+%3")
                   .arg(d->integerForKey(QStringLiteral("type")))
                   .arg(r.location)
                   .arg(r.length);
    }
    return out.join(u' ');
}
} // namespace

TEST(TextDifference, EditScripts)
{
    struct Case {
        const char* s1;
        const char* s2;
        bool swapped;
        const char* script;
    };
    // Kept runs count positions in the shorter string: from "abcd" to "abd", c is deleted at 2 and
    // d is kept at 2, its place in "abd". Strings with nothing in common give an empty script.
    const Case cases[] = {
        {"abc", "abXc", false, "0:0+2 1:2+1 0:2+1"},
        {"abc", "xyz", false, ""},
        {"", "abc", false, ""},
        {"abc", "", false, ""},
        {"abcd", "abd", true, "0:0+2 -1:2+1 0:2+1"},
        {"same", "same", false, "0:0+4"},
        {"abcdef", "aXcd", true, "0:0+1 -1:1+1 1:1+1 0:2+2 -1:4+2"},
    };
    for (const Case& c : cases) {
        auto result = Array::create();
        EXPECT_EQ(edit_graph_string(QString::fromUtf8(c.s1), QString::fromUtf8(c.s2), result), c.swapped)
            << c.s1;
        EXPECT_EQ(script(*result), QString::fromUtf8(c.script)) << c.s1 << " -> " << c.s2;
    }
}

// An edit that inserts and deletes at once must reach a clone of the old text as the new text.
TEST(TextDifference, ReplacementsReplayOnClones)
{
    const std::pair<const char*, const char*> cases[] = {
        {"abcdef", "aXcd"},
        {"aXcd", "abcdef"},
        {"abc", "xyz"},
        {"", "new"},
        {"old", ""},
        {"hello world", "help wild"},
        {"same", "same"},
    };
    for (auto [from, to] : cases) {
        QString s1 = QString::fromUtf8(from), s2 = QString::fromUtf8(to);
        auto result = Array::create();
        edit_graph_string(s1, s2, result);
        auto clone = AttributedString::create(s1);
        // The lengths are needed because "abc" to "xyz" has an empty script, yet all 3 characters
        // must be replaced.
        applyTextReplacements(*clone, textReplacementsFromEditScript(*result, s1.size(), s2.size()),
            *AttributedString::create(s2));
        EXPECT_EQ(clone->string(), s2) << from << " -> " << to;
    }
}

TEST(TextDifference, LongTextsAreBounded)
{
    // Beyond the size bound only the common ends are kept; the middle is one replacement.
    QString a(TextDifferenceSizeBound / 2 + 10, u'a');
    QString b = a;
    b[qsizetype(a.size() / 2)] = u'b';
    auto result = Array::create();
    edit_graph_string(a, b, result);
    // With a size of 10 the middle is 5, and the script would read 0:0+5 -1:5+1 1:5+1 0:6+4.
    EXPECT_EQ(script(*result),
        QStringLiteral("0:0+%1 -1:%1+1 1:%1+1 0:%2+%3")
            .arg(a.size() / 2)
            .arg(a.size() / 2 + 1)
            .arg(a.size() - a.size() / 2 - 1));
    // Two unlike texts under the bound whose difference needs too many points fall back too.
    QString x, y;
    for (int i = 0; i < 6000; ++i) {
        x += QChar(u'a' + i % 7);
        y += QChar(u'a' + (i * 5 + 3) % 11);
    }
    // The shared first character gives the two texts a common start, ahead of letter cycles of 7
    // and 11 that differ.
    x.prepend(u'#');
    y.prepend(u'#');
    result = Array::create();
    edit_graph_string(x, y, result);
    auto clone = AttributedString::create(x);
    applyTextReplacements(
        *clone, textReplacementsFromEditScript(*result, x.size(), y.size()), *AttributedString::create(y));
    EXPECT_EQ(clone->string(), y);
}
