// A sort compares texts with a collator of the locale held for it, or by their code units where
// the locale does not collate. Either must weigh every pair of texts as localeAwareCompare does,
// in the locale the comparisons of the thread use.
#include "controller/SortCollation.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ziv::test {
// Named: the tests of a folder are compiled together, and their helpers' names meet.
namespace sort_collation_pairs {

int sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Texts equal but for case or accents, decomposed accents, letters that some locales sort after
// z, ligatures, digits, dates as text, spaces and controls, an ignorable character, the empty
// text, a private-use letter and a pair of surrogates (which code units and code points order
// differently), each with its case-folded form as the sort compares it first.
std::vector<QString> trickyTexts()
{
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),
        QStringLiteral("B"), QStringLiteral("\u00e1"), QStringLiteral("a\u0301"), QStringLiteral("\u00c4pfel"),
        QStringLiteral("Apfel"), QStringLiteral("\u00e4"), QStringLiteral("z"), QStringLiteral("Zebra"),
        QStringLiteral("zebra"), QStringLiteral("\u00e5sa"), QStringLiteral("\u00f6l"), QStringLiteral("ch"),
        QStringLiteral("d"), QStringLiteral("\u0131"), QStringLiteral("I"), QStringLiteral("\u0130"),
        QStringLiteral("stra\u00dfe"), QStringLiteral("strasse"), QStringLiteral("\uFB01g"), QStringLiteral("fig"),
        QStringLiteral("apple pie 10"), QStringLiteral("apple pie 9"), QStringLiteral("10"), QStringLiteral("9"),
        QStringLiteral("-3"), QStringLiteral("2024-01-05"), QStringLiteral("2023-12-31"), QStringLiteral(" lead"),
        QStringLiteral("\t"), QStringLiteral("\u200b"), QStringLiteral("\u200bx"), QStringLiteral("\uE000"),
        QStringLiteral("\uFFFD"), QStringLiteral("\U0001F34E fruit"), QStringLiteral("\u3042"),
        QStringLiteral("\u30A2"), QStringLiteral("\u00e9t\u00e9"), QStringLiteral("ete")};
    std::vector<QString> all;
    for (const QString& text : texts) {
        all.push_back(text);
        all.push_back(text.toCaseFolded());
    }
    return all;
}

// Every pair weighed by the route against localeAwareCompare; answers the pairs that differ.
int pairsWeighedOtherwise(const SortCollation& collation, const std::vector<QString>& texts)
{
    int differing = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = 0; j < texts.size(); ++j) {
            const int quick = sign(collation.compare(texts[i], texts[j]));
            const int plain = sign(QString::localeAwareCompare(texts[i], texts[j]));
            if (quick != plain && ++differing <= 5)
                ADD_FAILURE() << "\"" << texts[i].toStdString() << "\" against \"" << texts[j].toStdString()
                              << "\": " << quick << " instead of " << plain;
        }
    return differing;
}

TEST(SortCollation, WeighsEveryPairAsLocaleAwareCompareInEachLocale)
{
    const QLocale before;
    const struct {
        const char* name;
        SortCollation::Route route;
    } cases[] = {{"C", SortCollation::Route::CodeUnits}, {"en_US", SortCollation::Route::Collator},
        {"de_DE", SortCollation::Route::Collator}, {"sv_SE", SortCollation::Route::Collator},
        {"tr_TR", SortCollation::Route::Collator}, {"cs_CZ", SortCollation::Route::Collator},
        {"ja_JP", SortCollation::Route::Collator}};
    const std::vector<QString> texts = trickyTexts();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.name)));
        // In a thread of its own: a thread's comparisons keep the locale of its first one.
        std::thread([&] {
            const SortCollation collation;
            EXPECT_EQ(collation.route(), c.route);
            EXPECT_EQ(pairsWeighedOtherwise(collation, texts), 0);
        }).join();
    }
    QLocale::setDefault(before);
}

TEST(SortCollation, PlainRouteAndAChangedLocaleCompareAsLocaleAwareCompare)
{
    const QLocale before;
    const std::vector<QString> texts = trickyTexts();
    std::thread([&] {
        // The thread's comparisons begin in Swedish ("ä" after "z"), then the default locale
        // becomes German ("ä" before "z"): a sort made then weighs texts as the thread does.
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        EXPECT_GT(QString::localeAwareCompare(QStringLiteral("\u00e4"), QStringLiteral("z")), 0);
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const SortCollation changed;
        EXPECT_EQ(pairsWeighedOtherwise(changed, texts), 0);
        sort_collation::quickRoute.set(false);
        const SortCollation plain;
        sort_collation::quickRoute.set(true);
        EXPECT_EQ(plain.route(), SortCollation::Route::Plain);
        EXPECT_EQ(pairsWeighedOtherwise(plain, texts), 0);
    }).join();
    QLocale::setDefault(before);
}

} // namespace sort_collation_pairs
} // namespace ziv::test
