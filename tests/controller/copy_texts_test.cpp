// Copy: the text forms of rows, columns and fields (plain and RTF), and the copy records of
// "YX Document Format" with what they keep and leave out.
#include "pasteboard_support.h"

#include "model/CloneItem.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Reads the text form back by its type, so a test compares the exact characters that doCopy wrote,
// the closing newline included.
QString plainOnPasteboard(PasteboardFixture& f)
{
    return f.board().stringForType(StringPboardType);
}

// Gives the top-level copy records only. A copied child sits inside its parent's record under
// CopyNodeChild, so the count of this array is not the number of items copied.
Ref<Array> recordsOnPasteboard(PasteboardFixture& f)
{
    return decodeDocumentFormatPasteboardData(f.board().dataForType(DocumentFormatPboardType));
}

// Follows record, CopyNodeData, FieldText and KeyValue down to the characters. The record itself
// must hold a dictionary; a gap at a later step gives a null string, which Qt compares equal to an
// empty one.
QString recordText(const Value& record)
{
    Ref<Dictionary> data = record.toDictionary()->dictionaryForKey(CopyNodeData);
    Ref<Dictionary> field = data ? data->dictionaryForKey(FieldText) : nullptr;
    const Ref<AttributedString> text = field ? field->objectForKey(KeyValue).as<AttributedString>() : nullptr;
    return text ? text->string() : QString();
}

TEST(CopyItems, ThreeSiblingsWithChildrenGiveRowsAndNestedRecords)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // Only the three siblings are selected; a1 and a2 must come along as children of a.
    selectFields(f, {{"a", FieldItem}, {"b", FieldItem}, {"c", FieldItem}});
    f.controller->doCopy();

    // Tabs count the depth below the copied rows: a has none, a1 and a2 have one. Each row ends in
    // a newline, the last one too.
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("a\n\ta1\n\ta2\nb\nc\n"));
    // List equality includes the order, so the types must be declared in just this sequence.
    EXPECT_EQ(f.board().types(),
        (QStringList {StringPboardType, RTFPboardType, RTFDPboardType, DocumentFormatPboardType}));
    // The RTF of the same rows reads back to the same characters.
    const Ref<AttributedString> rtf = attributedStringWithRTF(f.board().dataForType(RTFPboardType));
    ASSERT_TRUE(rtf);
    // The rich text has no leading tabs: the row "\ta1" of the plain form is "a1" here.
    EXPECT_EQ(rtf->string(), QStringLiteral("a\na1\na2\nb\nc\n"));
    const Ref<AttributedString> rtfd
        = attributedStringWithRTFDPasteboardData(f.board().dataForType(RTFDPboardType));
    ASSERT_TRUE(rtfd);
    EXPECT_EQ(rtfd->string(), rtf->string());

    const Ref<Array> records = recordsOnPasteboard(f);
    ASSERT_TRUE(records);
    // One record for each selected sibling; a1 and a2 do not add to the count because they are
    // nested in the first.
    ASSERT_EQ(records->count(), 3);
    EXPECT_EQ(recordText(records->objectAtIndex(0)), QStringLiteral("a"));
    const Ref<Array> children = records->objectAtIndex(0).toDictionary()->arrayForKey(CopyNodeChild);
    ASSERT_TRUE(children);
    ASSERT_EQ(children->count(), 2);
    EXPECT_EQ(recordText(children->objectAtIndex(1)), QStringLiteral("a2"));
    // A leaf has no child entry at all, not an empty array, so code reading the records has to
    // test for the key.
    EXPECT_FALSE(records->objectAtIndex(1).toDictionary()->containsKey(CopyNodeChild));
}

TEST(CopyItems, ADescendantSelectedWithItsAncestorIsCopiedOnce)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // a2 is reached twice, by its own selection and as a child of a. It must give one row,
    // indented under a, and no record of its own.
    selectFields(f, {{"a", FieldItem}, {"a2", FieldItem}});
    f.controller->doCopy();
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("a\n\ta1\n\ta2\n"));
    EXPECT_EQ(recordsOnPasteboard(f)->count(), 1);
}

TEST(CopyItems, TheTopItemStandsAloneAndItsRowsHaveNoTabs)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // The top item gets a text so that its row can be told apart in the result.
    setText(f.root, FieldText, QStringLiteral("root"));
    selectFields(f, {{"root", FieldItem}, {"b", FieldItem}});
    f.controller->doCopy();
    // The top item adds no level: its child a starts at the margin like root itself, and a1 has
    // one tab, not two.
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("root\na\n\ta1\n\ta2\nb\nc\n"));
    const Ref<Array> records = recordsOnPasteboard(f);
    // b is selected as well but lies under root, so it is in root's record and not beside it.
    ASSERT_EQ(records->count(), 1);
    EXPECT_EQ(recordText(records->objectAtIndex(0)), QStringLiteral("root"));
}

TEST(CopyItems, AnInvisibleItemIsMissingFromTheTextButKeptInTheData)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    f["a1"]->setObjectDirectly(true, KeyInvisible, FieldItem);
    selectFields(f, {{"a", FieldItem}});
    f.controller->doCopy();
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("a\n\ta2\n"));
    const Ref<Array> children
        = recordsOnPasteboard(f)->objectAtIndex(0).toDictionary()->arrayForKey(CopyNodeChild);
    // The two forms differ on purpose of the flag: the text drops a1's row, while the record still
    // has both children, a1 first.
    ASSERT_EQ(children->count(), 2);
    EXPECT_EQ(recordText(children->objectAtIndex(0)), QStringLiteral("a1"));
}

TEST(CopyItems, RecordsCarryNoIdsOrCloneListsAndAFreshModificationDate)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // Nothing is selected yet, so the cursor on b tells cloneSelectedItems which item to clone.
    f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    f.relayout();
    // Three days back, so a date copied over unchanged would fail the last check by a wide margin.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    f["b"]->setObjectDirectly(Value::date(old), KeyValue, ColumnModificationDate);
    selectFields(f, {{"b", FieldItem}});
    // One second of slack lets a date rounded down to the whole second pass, while the old date
    // stays far outside.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    f.controller->doCopy();
    const Ref<Array> records = recordsOnPasteboard(f);
    ASSERT_EQ(records->count(), 1);
    Ref<Dictionary> data = records->objectAtIndex(0).toDictionary()->dictionaryForKey(CopyNodeData);
    EXPECT_FALSE(data->dictionaryForKey(FieldItem)->containsKey(KeyUniqueId));
    EXPECT_FALSE(data->dictionaryForKey(FieldItem)->containsKey(KeyClones));
    // The group the source belonged to travels as information only.
    EXPECT_TRUE(data->dictionaryForKey(KeyCloneDescendantInfo)->arrayForKey(KeyClones));
    EXPECT_GE(data->dictionaryForKey(ColumnModificationDate)->objectForKey(KeyValue).toDateTime(), before);
}

// Row form: every visible column, fields apart by tabs, breaks flattened when there are several.
TEST(CopyRows, ColumnsAreSeparatedByTabsAndEmptyFieldsLeaveTheirTabs)
{
    // Each case fills one item; the expected row has the front column first, then the text, then
    // the note.
    struct Case {
        const char* name;
        QString text;
        QString front;
        QString note;
        QString expected;
    };
    // In "empty middle" both tabs stay, so N is still the third cell. In "break flattened" the
    // newline in the text and the tab in the note become spaces, since they would otherwise read
    // as the end of a row or cell; the leading tab stands for the empty front.
    const Case cases[] = {
        {"all three", QStringLiteral("t"), QStringLiteral("F"), QStringLiteral("N"),
            QStringLiteral("F\tt\tN\n")},
        {"empty middle", QString(), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("F\t\tN\n")},
        {"break flattened", QStringLiteral("x\ny"), QString(), QStringLiteral("n\tm"),
            QStringLiteral("\tx y\tn m\n")},
    };
    for (const Case& c : cases) {
        PasteboardFixture f;
        f.child("root", "a");
        f.relayout();
        setText(f["a"], FieldText, c.text);
        // An empty front is left unset, while an empty text is stored as such; either way the cell
        // comes out empty.
        if (!c.front.isEmpty())
            setText(f["a"], QStringLiteral("_column_front"), c.front);
        setText(f["a"], QStringLiteral("_column_note"), c.note);
        // Selecting the row, not a field of it, leads doCopy to the form with all visible columns.
        selectWithUndo(f, {"a"});
        f.controller->doCopy();
        EXPECT_EQ(plainOnPasteboard(f), c.expected) << c.name;
    }
}

TEST(CopyFields, OneFieldKeepsBreaksAndTwoFieldsMakeATable)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    // The break in this text tells the two copies apart: the single field keeps it, the table
    // turns it into a space.
    setText(f["b"], FieldText, QStringLiteral("one\ntwo"));
    setText(f["b"], QStringLiteral("_column_note"), QStringLiteral("note"));
    setText(f["c"], QStringLiteral("_column_note"), QStringLiteral("other"));

    selectFields(f, {{"b", FieldText}});
    f.controller->doCopy();
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("one\ntwo\n"));

    // Two fields: one row per item, only the fields selected in it; no descendants.
    selectFields(f,
        {{"b", FieldText}, {"b", QStringLiteral("_column_note")}, {"c", QStringLiteral("_column_note")},
            {"a", FieldText}});
    f.controller->doCopy();
    // Rows follow the outline, not the selection, which named a last. The text of c was not
    // selected, so its row starts with a tab.
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("a\t\none two\tnote\n\tother\n"));
}

TEST(CopyFields, ACommentFollowsTheTextOnItsOwnLineWithTheSameTabs)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    setText(f["a1"], FieldComment, QStringLiteral("said"));
    selectFields(f, {{"a", FieldItem}});
    f.controller->doCopy();
    // The comment has one tab like a1 and stands before the next sibling a2.
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("a\n\ta1\n\tsaid\n\ta2\n"));
}

TEST(CopyColumns, TheSelectedColumnCoversEveryTopLevelFamily)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    setText(f["a1"], QStringLiteral("_column_note"), QStringLiteral("n1"));
    setText(f["c"], QStringLiteral("_column_note"), QStringLiteral("nc"));
    f.controller->selectColumnWithIdentifier(QStringLiteral("_column_note"));
    // Stops here if the column was not selected, since the copy below would then test something
    // else.
    ASSERT_TRUE(f.controller->selectedColumnIdentifiers()->containsKey(QStringLiteral("_column_note")));
    f.controller->doCopy();
    // One line per item in outline order: a empty, a1 "n1", a2 and b empty, c "nc". Children are
    // covered too, and get no tabs for their depth.
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("\nn1\n\n\nnc\n"));
}

TEST(CopyItems, NothingSelectedAndNoCursorLeavesThePasteboardAlone)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    f.board().declareTypes({StringPboardType});
    f.board().setString(QStringLiteral("earlier"), StringPboardType);
    EXPECT_FALSE(f.controller->canCopy());
    // Called although canCopy refused: doCopy has to leave the earlier content in place by itself.
    f.controller->doCopy();
    EXPECT_EQ(plainOnPasteboard(f), QStringLiteral("earlier"));
}

TEST(CopyItems, TheRichFormIndentsTheCommentBelowTheText)
{
    PasteboardFixture f;
    f.buildSmallOutline();
    setText(f["a1"], FieldComment, QStringLiteral("said"));
    const Ref<AttributedString> rich = f.controller->attributedStringForCopyWithItem(f["a1"], f["a"], true);
    // The index 3 used below depends on this exact string: "a1" and the newline take 0 to 2, so 3
    // is the first character of the comment.
    ASSERT_EQ(rich->string(), QStringLiteral("a1\nsaid"));
    const Ref<ParagraphStyle> text
        = rich->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    const Ref<ParagraphStyle> comment
        = rich->attributeAtIndex(ParagraphStyleAttributeName, 3).as<ParagraphStyle>();
    ASSERT_TRUE(text && comment);
    // Without a margin rule the comment starts where the text's wrapped lines do.
    EXPECT_DOUBLE_EQ(comment->firstLineHeadIndent(), text->headIndent());
}

} // namespace
} // namespace ziv::test
