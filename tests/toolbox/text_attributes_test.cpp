#include "platform/values/Archiver.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "toolbox/Colors.h"
#include "toolbox/TextAttributes.h"

#include <gtest/gtest.h>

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
