#include "platform/files/FileWrapper.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/RestoredFonts.h"
#include "toolbox/TextAttributes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace ziv;

namespace {

Ref<Font> dejaVu(const char* face, double size = 12)
{
    return Font::fontWithFamilyFace(QStringLiteral("DejaVu Sans"), QString::fromLatin1(face), size);
}

} // namespace

TEST(TextAttributes, Comparison)
{
    auto font = Dictionary::create({{FontAttributeName, Value(dejaVu("Book"))}});
    auto linked = font->mutableCopy();
    linked->setObject(Value("http://x"), LinkAttributeName);
    EXPECT_TRUE(isEqualTextAttributes(font, linked));
    EXPECT_TRUE(isEqualTextAttributes(nullptr, nullptr));
    EXPECT_FALSE(isEqualTextAttributes(font, nullptr));

    auto a = ParagraphStyle::create(), b = ParagraphStyle::create();
    b->addTabStop(TextTab::create(TextTabType::Left, 400));
    EXPECT_FALSE(isSameParagraph(a.get(), b.get()));
    EXPECT_TRUE(isSameParagraph(a.get(), ParagraphStyle::defaultParagraphStyle().get()));
    EXPECT_FALSE(isSameParagraph(a.get(), nullptr));
    EXPECT_EQ(standardTextAttributes()->count(), 17);
}

TEST(TextAttributes, Differentials)
{
    auto oldText = AttributedString::create(
        QStringLiteral("abcd"), Dictionary::create({{FontAttributeName, Value(dejaVu("Book"))}}));
    EXPECT_FALSE(text_attributes_differentials(oldText, AttributedString::create(QStringLiteral("abc"))));
    EXPECT_FALSE(text_attributes_differentials(oldText->copy(), oldText->copy()));
    EXPECT_EQ(text_attributes_differentials(oldText, oldText->mutableCopy())->count(), 0);

    auto newText = oldText->mutableCopy();
    newText->addAttribute(FontAttributeName, Value(dejaVu("Bold")), {1, 2});
    newText->addAttribute(
        ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)), {3, 1});
    auto differentials = text_attributes_differentials(oldText, newText);
    ASSERT_TRUE(differentials);
    ASSERT_EQ(differentials->count(), 3);
    EXPECT_EQ(differentials->objectAtIndex(0).toDictionary()->integerForKey(DifferentialIndexKey), 1);
    EXPECT_EQ(differentials->objectAtIndex(2).toDictionary()->count(), 2);

    auto replay = oldText->mutableCopy();
    apply_text_attributes_differentials(replay, differentials);
    EXPECT_TRUE(replay->isEqual(*newText));

    // Back from bold to regular: the trait comes off the text's current font, here a larger one.
    auto large = AttributedString::create(
        QStringLiteral("x"), Dictionary::create({{FontAttributeName, Value(dejaVu("Bold", 20))}}));
    auto toRegular = Array::create({Value(Dictionary::create(
        {{DifferentialIndexKey, Value(0)}, {FontAttributeName, Value(dejaVu("Book", 12))}}))});
    apply_text_attributes_differentials(large, toRegular);
    auto font = large->attributeAtIndex(FontAttributeName, 0).as<Font>();
    EXPECT_EQ(font->faceName(), QStringLiteral("Book"));
    EXPECT_EQ(font->pointSize(), 12);

    auto beyond = Array::create({Value(Dictionary::create(
        {{DifferentialIndexKey, Value(5)}, {ForegroundColorAttributeName, Value::null()}}))});
    auto unchanged = newText->mutableCopy();
    apply_text_attributes_differentials(unchanged, beyond);
    EXPECT_TRUE(unchanged->isEqual(*newText));
}

TEST(TextAttributes, SavedFormsSurviveArchivingAndRestoreOnce)
{
    auto list = TextList::create(QStringLiteral("{disc}"));
    auto item = ParagraphStyle::create();
    item->setTextLists({list});
    item->setMutable(false);
    auto featured
        = dejaVu("Book")->fontWithFeatures(Dictionary::create({{QStringLiteral("liga"), Value(0)}}));
    auto text = AttributedString::create(
        QStringLiteral("intro\none\ntwo\n"), Dictionary::create({{FontAttributeName, Value(featured)}}));
    text->addAttribute(ParagraphStyleAttributeName, Value(item), {6, 8});

    saveStandardTextAttributes(*text);
    EXPECT_FALSE(text->attributeAtIndex(FontDescriptorDictionaryAttributeName, 0).isNil());
    Range region;
    EXPECT_FALSE(text->attributeAtIndex(RTFDFileWrapperAttributeName, 6, &region).isNil());
    EXPECT_EQ(region, (Range {6, 8}));

    auto back = unarchiveObjectWithData(archivedDataWithRootObject(Value(text))).as<AttributedString>();
    ASSERT_TRUE(back);
    // A fresh object: not yet restored; the cleared paragraph styles come back from the wrapper.
    back->removeAttribute(ParagraphStyleAttributeName, {0, back->length()});
    restoreSavedStandardTextAttributes(*back);
    EXPECT_EQ(back->attributeAtIndex(FontAttributeName, 0)
                  .as<Font>()
                  ->features()
                  ->integerForKey(QStringLiteral("liga")),
        0);
    auto restored = back->attributeAtIndex(ParagraphStyleAttributeName, 10).as<ParagraphStyle>();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->textLists().size(), 1u);
    EXPECT_EQ(
        back->attributeAtIndex(RestoredTableAndListMarkerAttributeName, 6).toUInt64(), back->identity());
    EXPECT_EQ(
        back->attributeAtIndex(RestoredFontDescriptorMarkerAttributeName, 0).toUInt64(), back->identity());

    auto once = back->mutableCopy();
    restoreSavedStandardTextAttributes(*back);
    EXPECT_TRUE(back->isEqual(*once));
}

TEST(TextAttributes, ReplaceKeepsNonStandardAttributes)
{
    auto text = AttributedString::create(QStringLiteral("abc"),
        Dictionary::create(
            {{FontAttributeName, Value(dejaVu("Bold"))}, {LinkAttributeName, Value("http://x")}}));
    replaceTextAttributes(
        Dictionary::create({{ForegroundColorAttributeName, Value(Color::whiteColor())}}), *text, {0, 2});
    EXPECT_TRUE(text->attributeAtIndex(FontAttributeName, 0).isNil());
    EXPECT_FALSE(text->attributeAtIndex(LinkAttributeName, 0).isNil());
    EXPECT_FALSE(text->attributeAtIndex(FontAttributeName, 2).isNil());

    auto typed = textAttributesIncludingTypography(
        Dictionary::create({{FontAttributeName, Value(dejaVu("Bold", 30))}}));
    EXPECT_TRUE(typed->dictionaryForKey(FontDescriptorDictionaryAttributeName));
    typed->setObject(Value(dejaVu("Book", 9)), FontAttributeName);
    auto back = textAttributesRestoringTypography(typed);
    EXPECT_EQ(back->objectForKey(FontAttributeName).as<Font>()->faceName(), QStringLiteral("Bold"));
    EXPECT_EQ(back->objectForKey(FontAttributeName).as<Font>()->pointSize(), 9);
    EXPECT_EQ(textAttributesRestoringTypography(nullptr)->count(), 0);
}

namespace {

// The runs of two texts alike: the same ranges, the same keys in the same order and equal
// values, each text's restoring marks naming that text.
void expectSameRestoredRuns(const AttributedString& quick, const AttributedString& plain)
{
    ASSERT_EQ(quick.runCount(), plain.runCount());
    for (qsizetype i = 0; i < quick.runCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quick.runStart(i), plain.runStart(i));
        std::vector<std::pair<QString, Value>> a, b;
        quick.runAttributes(i)->forEach(
            [&](const QString& key, const Value& value) { a.emplace_back(key, value); });
        plain.runAttributes(i)->forEach(
            [&](const QString& key, const Value& value) { b.emplace_back(key, value); });
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].first, b[k].first);
            if (a[k].first == RestoredFontDescriptorMarkerAttributeName
                || a[k].first == RestoredTableAndListMarkerAttributeName) {
                EXPECT_EQ(a[k].second.toUInt64(), quick.identity());
                EXPECT_EQ(b[k].second.toUInt64(), plain.identity());
            } else {
                EXPECT_TRUE(a[k].second == b[k].second) << a[k].first.toStdString();
            }
        }
    }
}

} // namespace

// Texts read from storage get their fonts, tables and lists back from the saved forms alike by
// the quick route (one run read from its run, fonts looked up once per kind) and the plain one.
TEST(TextAttributes, FontsRestoreAlikeByBothRoutes)
{
    auto featured
        = dejaVu("Book")->fontWithFeatures(Dictionary::create({{QStringLiteral("liga"), Value(0)}}));
    auto text = [](const QString& string, const std::vector<std::pair<Range, Ref<Font>>>& fonts) {
        auto t = AttributedString::create(string);
        for (const auto& [range, font] : fonts)
            t->addAttribute(FontAttributeName, Value(font), range);
        return t;
    };
    // In the order read, so that later texts find the kinds of earlier ones.
    std::vector<std::pair<const char*, Ref<AttributedString>>> texts {
        {"one run", text(QStringLiteral("bold"), {{{0, 4}, dejaVu("Bold")}})},
        {"the same kind again", text(QStringLiteral("bold too"), {{{0, 8}, dejaVu("Bold")}})},
        {"the same face at another size", text(QStringLiteral("larger"), {{{0, 6}, dejaVu("Bold", 20)}})},
        {"features", text(QStringLiteral("fi"), {{{0, 2}, featured}})},
        {"without a font", AttributedString::create(QStringLiteral("plain"))},
        {"two kinds in runs",
            text(QStringLiteral("ab cd ef"), {{{0, 2}, dejaVu("Bold")}, {{3, 2}, dejaVu("Book", 9)}})},
        {"a kind in runs apart",
            text(QStringLiteral("ab cd ef"), {{{0, 2}, dejaVu("Bold")}, {{6, 2}, dejaVu("Bold")}})},
        {"one run with a colour", text(QStringLiteral("red"), {{{0, 3}, dejaVu("Book", 14)}})},
    };
    texts.back().second->addAttribute(
        ForegroundColorAttributeName, Value(Color::colorWithDeviceRed(1, 0, 0, 1)), {0, 3});
    // A list saved with the text, its paragraph styles lost on the way, as the saved form keeps it.
    auto listed = ParagraphStyle::create();
    listed->setTextLists({TextList::create(QStringLiteral("{disc}"))});
    listed->setMutable(false);
    texts.emplace_back("a list in one run", text(QStringLiteral("one\ntwo\n"), {{{0, 8}, dejaVu("Book")}}));
    texts.back().second->addAttribute(ParagraphStyleAttributeName, Value(listed), {0, 8});
    // Saved, then read as a document's texts are: fresh objects, not yet restored.
    auto stored = [&] {
        std::vector<Ref<AttributedString>> read;
        for (const auto& [name, t] : texts) {
            auto saved = t->mutableCopy();
            saveStandardTextAttributes(*saved);
            auto back
                = unarchiveObjectWithData(archivedDataWithRootObject(Value(saved))).as<AttributedString>();
            if (back)
                back->removeAttribute(ParagraphStyleAttributeName, {0, back->length()});
            read.push_back(back);
        }
        return read;
    };
    // A font named by a family that is not installed keeps its names.
    auto missing = AttributedString::create(QStringLiteral("gone"));
    missing->addAttribute(FontAttributeName, Value(dejaVu("Book")), {0, 4});
    missing->addAttribute(FontDescriptorDictionaryAttributeName,
        Value(Dictionary::create({{FontFamilyAttribute, QStringLiteral("No Such Family")}})), {0, 4});
    // An empty descriptor and a mark of another text's restoring change nothing of the font.
    auto marked = AttributedString::create(QStringLiteral("marked"));
    marked->addAttribute(FontAttributeName, Value(dejaVu("Book")), {0, 6});
    marked->addAttribute(
        FontDescriptorDictionaryAttributeName, Value(dejaVu("Bold")->fontDescriptor()), {0, 6});
    marked->addAttribute(RestoredFontDescriptorMarkerAttributeName, Value::unsignedInteger(1), {0, 6});

    // A descriptor of a kind read before, under a font of another size: the size is the font's.
    auto resized = AttributedString::create(QStringLiteral("resized"));
    resized->addAttribute(FontAttributeName, Value(dejaVu("Book", 20)), {0, 7});
    resized->addAttribute(
        FontDescriptorDictionaryAttributeName, Value(dejaVu("Bold")->fontDescriptor()), {0, 7});

    std::vector<Ref<AttributedString>> quick = stored(), plain = stored();
    for (auto* read : {&quick, &plain}) {
        read->push_back(missing->mutableCopy());
        read->push_back(marked->mutableCopy());
        read->push_back(resized->mutableCopy());
    }
    {
        RestoredFontsScope scope;
        for (const Ref<AttributedString>& t : quick)
            restoreSavedStandardTextAttributes(*t);
    }
    typography_restore::quickRoute.set(false);
    for (const Ref<AttributedString>& t : plain)
        restoreSavedStandardTextAttributes(*t);
    typography_restore::quickRoute.set(true);
    for (size_t i = 0; i < quick.size(); ++i) {
        const char* const added[] = {"missing family", "marked by another", "resized"};
        SCOPED_TRACE(i < texts.size() ? texts[i].first : added[i - texts.size()]);
        ASSERT_TRUE(quick[i] && plain[i]);
        expectSameRestoredRuns(*quick[i], *plain[i]);
    }
    // One descriptor held by two texts (as labels copied from one label hold it), changed in
    // place between their reads: the second text's font is the changed descriptor's.
    auto sharedPair = [&](bool quickRoute) {
        typography_restore::quickRoute.set(quickRoute);
        RestoredFontsScope scope;
        Ref<Dictionary> descriptor = dejaVu("Bold")->fontDescriptor();
        std::vector<Ref<AttributedString>> pair;
        for (int i = 0; i < 2; ++i) {
            auto t = AttributedString::create(QStringLiteral("shared"));
            t->addAttribute(FontAttributeName, Value(dejaVu("Book")), {0, 6});
            t->addAttribute(FontDescriptorDictionaryAttributeName, Value(descriptor), {0, 6});
            pair.push_back(t);
        }
        restoreTypographyTextAttributes(*pair[0]);
        descriptor->addEntriesFromDictionary(*dejaVu("Oblique")->fontDescriptor());
        restoreTypographyTextAttributes(*pair[1]);
        typography_restore::quickRoute.set(true);
        return pair;
    };
    const std::vector<Ref<AttributedString>> quickPair = sharedPair(true), plainPair = sharedPair(false);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(
            i == 0 ? "shared descriptor, first read" : "shared descriptor, changed before the second read");
        expectSameRestoredRuns(*quickPair[i], *plainPair[i]);
    }
    EXPECT_NE(quickPair[0]->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName(),
        quickPair[1]->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName());

    // Restored once: a second read changes nothing.
    for (const Ref<AttributedString>& t : quick) {
        const auto before = t->changeCount();
        restoreSavedStandardTextAttributes(*t);
        EXPECT_EQ(t->changeCount(), before);
    }
    auto restoredList
        = quick[texts.size() - 1]->attributeAtIndex(ParagraphStyleAttributeName, 5).as<ParagraphStyle>();
    ASSERT_TRUE(restoredList);
    EXPECT_EQ(restoredList->textLists().size(), 1u);
    EXPECT_EQ(quick.front()->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName(),
        dejaVu("Bold")->fontName());
}

// Texts made as copies of one text (the labels of a family, each a copy of one label made) share
// its run's dictionary: the quick route puts their restored run together once and marks each
// text's copy. Every text must still come out as the plain route leaves it, and as its own:
// marked for itself, unchanged by the restoring of the others, after a text of another kind, a
// copy that carries the mark of the text it was copied from, and a descriptor changed in place.
TEST(TextAttributes, CopiesOfOneTextRestoreAlikeByBothRoutes)
{
    auto makeLabel = [](const Ref<Font>& shown, const Ref<Font>& saved, const Ref<Color>& color) {
        auto centred = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
        centred->setAlignment(TextAlignment::Center);
        auto label = AttributedString::create(QStringLiteral("\u2022"),
            Dictionary::create({{FontAttributeName, Value(shown)}, {ForegroundColorAttributeName, Value(color)},
                {ParagraphStyleAttributeName, Value(centred)}}));
        label->addAttribute(FontDescriptorDictionaryAttributeName, Value(saved->fontDescriptor()), {0, 1});
        return label;
    };
    struct Read {
        std::vector<Ref<AttributedString>> texts;
        Ref<AttributedString> label; // the label the copies were made of
    };
    auto readAll = [&](bool quickRoute) {
        typography_restore::quickRoute.set(quickRoute);
        Read read;
        read.label = makeLabel(dejaVu("Book", 16), dejaVu("Bold"), Color::blackColor());
        const Ref<AttributedString> other
            = makeLabel(dejaVu("Book", 9), dejaVu("Oblique"), Color::colorWithDeviceRed(1, 0, 0, 1));
        RestoredFontsScope scope;
        auto readCopy = [&](const Ref<AttributedString>& of) {
            read.texts.push_back(of->mutableCopy());
            restoreSavedStandardTextAttributes(*read.texts.back());
        };
        readCopy(read.label);
        readCopy(read.label);
        readCopy(other);
        readCopy(read.label);
        // A copy of a restored copy: its run holds the font and the mark of the one copied.
        readCopy(read.texts.front());
        // The descriptor the label's copies share, changed in place: later copies take its font.
        read.label->runAttributes(0)
            ->dictionaryForKey(FontDescriptorDictionaryAttributeName)
            ->addEntriesFromDictionary(*dejaVu("Oblique")->fontDescriptor());
        readCopy(read.label);
        readCopy(read.label);
        typography_restore::quickRoute.set(true);
        return read;
    };
    const Read quick = readAll(true), plain = readAll(false);
    const char* const names[] = {"first copy", "second copy", "another kind", "third copy",
        "copy of a restored copy", "copy after the descriptor changed", "another copy after it"};
    ASSERT_EQ(quick.texts.size(), std::size(names));
    ASSERT_EQ(plain.texts.size(), std::size(names));
    for (size_t i = 0; i < quick.texts.size(); ++i) {
        SCOPED_TRACE(names[i]);
        expectSameRestoredRuns(*quick.texts[i], *plain.texts[i]);
    }
    EXPECT_EQ(quick.texts[0]->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName(), dejaVu("Bold")->fontName());
    EXPECT_NE(quick.texts[0]->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName(),
        quick.texts[5]->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName());
    // The label the copies were made of is left as it was: unrestored, unmarked.
    EXPECT_TRUE(quick.label->attributeAtIndex(RestoredFontDescriptorMarkerAttributeName, 0).isNil());
    EXPECT_EQ(quick.label->attributeAtIndex(FontAttributeName, 0).as<Font>()->fontName(),
        dejaVu("Book", 16)->fontName());
    // Restored once: a second read changes nothing.
    for (const Ref<AttributedString>& t : quick.texts) {
        const auto before = t->changeCount();
        restoreSavedStandardTextAttributes(*t);
        EXPECT_EQ(t->changeCount(), before);
    }
}
