// Names in a package: data suffixes, time stamps, which names are data files, and the order in
// which item files combine.
#include "document/PackageFormat.h"
#include "storage_test_support.h"
#include "toolbox/Files.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

// Each pair of flags has a suffix of its own, and both flags together give the single suffix .cpe,
// not .cmp followed by .enc. With neither flag the result equals an empty string, so a caller can
// append it to a name without a test of its own.
TEST(PackageNames, SuffixFollowsTheTwoFlags)
{
    EXPECT_EQ(dataSuffix(false, false), QString());
    EXPECT_EQ(dataSuffix(true, false), QStringLiteral(".cmp"));
    EXPECT_EQ(dataSuffix(false, true), QStringLiteral(".enc"));
    EXPECT_EQ(dataSuffix(true, true), QStringLiteral(".cpe"));
    // Only YES itself turns a flag on.
    EXPECT_TRUE(isExactlyYes(Value(true)));
    // A flag stored as the number 1 counts like a stored true. 2 does not, although it is not
    // zero, and neither does the text YES or an empty Value, so a flag that was never set reads as
    // off.
    EXPECT_TRUE(isExactlyYes(Value(1)));
    EXPECT_FALSE(isExactlyYes(Value(2)));
    EXPECT_FALSE(isExactlyYes(Value(QStringLiteral("YES"))));
    EXPECT_FALSE(isExactlyYes(Value()));
}

TEST(PackageNames, TimeStampHasSeventeenDigits)
{
    // The month, the hour and the milliseconds are short on purpose: 3, 9 and 42 must come out as
    // 03, 09 and 042. Only this padding gives every stamp the same width, so that names sort in
    // the order of time.
    const QDateTime moment(QDate(2010, 3, 14), QTime(9, 26, 53, 42));
    EXPECT_EQ(packageTimeStamp(moment), QStringLiteral("20100314092653042"));
    const QString name = QStringLiteral("items_") + packageTimeStamp(moment) + dataSuffix(true, false);
    EXPECT_EQ(name, QStringLiteral("items_20100314092653042.cmp"));
    EXPECT_TRUE(isFilenameForItems(name));
}

TEST(PackageNames, DataFileNameRules)
{
    struct Case {
        QString name;
        bool attributes, outline, items;
        bool logged;
    };
    // A name that begins like a data file but goes on wrongly is refused and logged, such as one
    // with 16 digits, or with 16 digits and an x. The last two rows begin otherwise and are
    // refused without a log line.
    const Case cases[] = {
        {"attributes", true, false, false, false},
        {"attributes.cpe", true, false, false, false},
        {"attributes.gz", false, false, false, true},
        {"outline.enc", false, true, false, false},
        {"outlines", false, false, false, true},
        {"items", false, false, true, false},
        {"items.cmp", false, false, true, false},
        {"items_20100314092653042", false, false, true, false},
        {"items_20100314092653042.cpe", false, false, true, false},
        {"items_2010031409265304x", false, false, false, true},
        {"items_2010031409265304", false, false, false, true},
        {"items_20100314092653042.gz", false, false, false, true},
        {"items_20100314092653042.zip", false, false, false, true},
        {"items.txt", false, false, false, true},
        {"view.outline.items", false, false, false, false},
        {"_0123456789abcdef_picture.png", false, false, false, false},
    };
    for (const Case& c : cases) {
        // Made anew for each name, so a message about an earlier name cannot satisfy a later
        // check. All three functions run before the log is read, so the message may come from
        // whichever of them refused the name.
        LogLines log;
        EXPECT_EQ(isFilenameForAttributes(c.name), c.attributes) << c.name.toStdString();
        EXPECT_EQ(isFilenameForOutline(c.name), c.outline) << c.name.toStdString();
        EXPECT_EQ(isFilenameForItems(c.name), c.items) << c.name.toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("*** found invalid file for")), c.logged)
            << c.name.toStdString();
    }
}

TEST(PackageNames, ItemFilesCombineInNameOrder)
{
    auto items = [](std::initializer_list<std::pair<const char*, const char*>> entries) {
        Ref<Dictionary> d = Dictionary::create();
        // The pairs are written key first, while setObject takes the value first and the key
        // second.
        for (auto [id, text] : entries)
            d->setObject(QString::fromUtf8(text), QString::fromUtf8(id));
        return d;
    };
    // Given in the wrong order, mixed suffixes, mixed case.
    Ref<Dictionary> combined = combineItemFiles({
        {"items_20100314092653042", items({{"2", "second save"}, {"4", "new"}})},
        {"ITEMS_20100314092653041.cmp", items({{"2", "first save"}, {"3", "first save"}})},
        {"items.cmp", items({{"1", "full"}, {"2", "full"}, {"3", "full"}})},
    });
    // Key 2 is in all three files and takes the text of the latest stamp, while key 3 stops at the
    // stamp ending in 041. This needs an order that ignores case: by plain character codes ITEMS_
    // would come before items.cmp, and the full file would then set key 3 back to "full".
    EXPECT_EQ(combined->stringForKey("1"), QStringLiteral("full"));
    EXPECT_EQ(combined->stringForKey("2"), QStringLiteral("second save"));
    EXPECT_EQ(combined->stringForKey("3"), QStringLiteral("first save"));
    EXPECT_EQ(combined->stringForKey("4"), QStringLiteral("new"));
    // No files at all give an empty dictionary, not null.
    EXPECT_TRUE(combineItemFiles({})->isEmpty());
}

// A large full file and several differentials combine as if each entry were stored in turn:
// the same values and the same order of keys (the differentials are merged before the full file
// is swept once).
TEST(PackageNames, ManyItemFilesCombineAsStoredInTurn)
{
    Ref<Dictionary> full = Dictionary::create();
    for (int i = 0; i < 300; ++i)
        full->setObject(QStringLiteral("full %1").arg(i), QString::number(i));
    // The saves overlap: 5 is set by the first and third, 7 and 400 by the first and second. So 5
    // must end as "c", 7 and 400 as "b", and 400 to 402 are keys the full file lacks.
    const std::vector<std::vector<std::pair<int, const char*>>> saves {
        {{5, "a"}, {400, "new a"}, {7, "a"}}, {{7, "b"}, {401, "new b"}, {400, "b"}}, {{5, "c"}, {402, "new c"}}};
    // A copy, because full itself is handed over below as the first file and must not receive the
    // later stores.
    Ref<Dictionary> expected = full->mutableCopy();
    std::vector<std::pair<QString, Ref<Dictionary>>> files {{QStringLiteral("items"), full}};
    for (size_t s = 0; s < saves.size(); ++s) {
        Ref<Dictionary> file = Dictionary::create();
        for (const auto& [id, text] : saves[s]) {
            file->setObject(QString::fromLatin1(text), QString::number(id));
            expected->setObject(QString::fromLatin1(text), QString::number(id));
        }
        // Sixteen digits and the index s make the seventeen of a real stamp, so the names sort in
        // the order of the saves.
        files.emplace_back(QStringLiteral("items_2010031409265304%1").arg(s), file);
    }
    const Ref<Dictionary> combined = combineItemFiles(files);
    EXPECT_EQ(combined->allKeys(), expected->allKeys());
    EXPECT_TRUE(combined->isEqual(*expected));
}
