// Row and field styles as commands: numbering, margins, background colours by the menu keys,
// page breaks, checkboxes, and the document attributes behind the window's colours.
#include "styling_fixture.h"

#include "platform/services/StringTables.h"
#include "platform/services/UserEvent.h"

namespace ziv::test {

namespace {

// Each test runs one styling command of the controller inside a simulated user event, then reads
// back what it left: an item's own rules, a document attribute, the undo stack or what the fake
// editor and services recorded. Commands act on the selection, the cursor and the modifier keys of
// the current event, so a test sets these first. The fixture object is new for each test, and the
// item family built in SetUp gives a parent, children and a grandchild to tell level ranges apart.
// Loops over cases undo each command, so that every case starts without rules.
class RowFieldStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.buildFamily();
    }
    // A missing rule gives an empty Value instead of a null dereference. The key picks another
    // part of the rule, such as "level to".
    Value ruleValue(const std::string& name, const QString& field, const QString& format, const char* key = "value")
    {
        Ref<Dictionary> rule = f.ownRule(name, field, format);
        return rule ? rule->objectForKey(QString::fromLatin1(key)) : Value();
    }
    // The event type matters as much as the flags: a key press with Option does not count as a
    // menu choice with Option.
    EventState menuChoice(unsigned flags) { return eventOf(EventType::LeftMouseUp, flags); }

    StylingFixture f;
};

} // namespace

TEST_F(RowFieldStyles, NumberingStylesWriteTheirNameAndAlignmentOnTheChildren)
{
    struct Case {
        int style;
        const char* name; // null: no "type"
        int alignment;
    };
    // Only harvard is aligned 1, and styles 8 to 11 are aligned 2. The last two rows are numbers
    // without a name: the rule still stores 12 or -7 as its value, but has no type and falls back
    // to alignment 0.
    const Case cases[] {{0, "none", 0}, {1, "harvard", 1}, {2, "legal", 0}, {3, "decimal", 0}, {4, "upper-roman", 0},
        {5, "lower-roman", 0}, {6, "upper-alpha", 0}, {7, "lower-alpha", 0}, {8, "leader-characters", 2},
        {9, "diamond", 2}, {10, "disc", 2}, {11, "square", 2}, {-1000, "handle", 0}, {12, nullptr, 0}, {-7, nullptr, 0}};
    f.select({"p"});
    for (const Case& c : cases) {
        // No modifier keys means the children only, hence the level range 1 to 1 checked below.
        f.userEvent([&] { f.controller->setNumberingStyle(c.style); }, menuChoice(0));
        Ref<Dictionary> list = f.ownRule("p", FieldLabel, QStringLiteral("list-style-type"));
        ASSERT_TRUE(list) << c.style;
        EXPECT_EQ(list->objectForKey(QStringLiteral("value")).toInt(), c.style);
        EXPECT_EQ(list->objectForKey(QStringLiteral("type")).toString(), c.name ? QString::fromLatin1(c.name) : QString())
            << c.style;
        EXPECT_EQ(list->objectForKey(QStringLiteral("level from")).toInt(), 1);
        EXPECT_EQ(list->objectForKey(QStringLiteral("level to")).toInt(), 1);
        EXPECT_EQ(ruleValue("p", FieldLabel, QStringLiteral("text-align")).toInt(), c.alignment) << c.style;
        EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Set Labeling Style"));
        // A single undo must remove both the list style and the alignment, since no rule may
        // remain on the label field.
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_FALSE(f.ownRules("p", FieldLabel)) << c.style;
    }
}

TEST_F(RowFieldStyles, NumberingFromTheRuleEditorKeepsTheRangeOfTheKeys)
{
    f.select({"p"});
    // The edited rule comes back with levels 0 to 0, so the 999 found later can only come from the
    // Shift key, not from the editor's answer.
    Ref<Dictionary> edited = defaultRuleWithTypeAndLevels(QStringLiteral("list-style-type"), 0, 0);
    edited->setObject(4, QStringLiteral("value"));
    // The answers are used in order: the first call gets the edited rule, the second a cancel.
    f.services.ruleAnswers = {edited, std::nullopt};
    f.userEvent([&] { f.controller->setNumberingStyle(-1); }, menuChoice(ModifierFlag::Shift));
    ASSERT_EQ(f.services.rulesShown.size(), 1u);
    // Style -1 opens the rule editor, and the rule shown there starts with that same -1 as its
    // value.
    EXPECT_EQ(f.services.rulesShown[0]->objectForKey(QStringLiteral("value")).toInt(), -1);
    EXPECT_EQ(ruleValue("p", FieldLabel, QStringLiteral("list-style-type"), "level to").toInt(), 999);
    // Drops the step of the first call; otherwise canUndo would be true whatever the cancelled
    // call did.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->setNumberingStyle(-1); }); // cancelled
    EXPECT_FALSE(f.owner.undo.canUndo());
}

TEST_F(RowFieldStyles, MarginCopiedFromARuleOfTheParentLandsOnTheItemItself)
{
    // The parent's margin reaches its whole family; its range is relative to the parent.
    Ref<Dictionary> margin = defaultRuleWithTypeAndLevels(QStringLiteral("margin-top"), 0, 999);
    margin->setObject(4.0, QStringLiteral("value"));
    margin->setObject(3, QStringLiteral("unit"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(margin, QStringLiteral("rule"));
    request->setObject(FieldItem, PointerField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    Ref<Array> pointers = Array::create();
    pointers->addObject(f.pointer("p"));
    f.userEvent([&] { ASSERT_TRUE(f.controller->changeStyleSheetRules(requests, pointers, nullptr)); });
    f.select({"c1"});
    // The argument is 200012, of which the rule receives 12 as its value. The unit 3 is not passed
    // for c1 anywhere; it comes from the parent's rule.
    f.userEvent([&] { f.controller->setItemMargin(2 * 100000 + 12); });
    Ref<Dictionary> own = f.ownRule("c1", FieldItem, QStringLiteral("margin-top"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->objectForKey(QStringLiteral("value")).toDouble(), 12.0);
    EXPECT_EQ(own->objectForKey(QStringLiteral("unit")).toInt(), 3);
    // The parent's range 0 to 999 must not be copied along with the unit: 0 to 0 keeps the new
    // margin on c1 alone.
    EXPECT_EQ(own->objectForKey(QStringLiteral("level from")).toInt(), 0);
    EXPECT_EQ(own->objectForKey(QStringLiteral("level to")).toInt(), 0);
    EXPECT_TRUE(f.controller->isMarginSet(12.0f, QStringLiteral("margin-top")));
    // The grandchild still gets 4 from the parent's rule, which shows that the 12 did not spread.
    f.select({"g"});
    EXPECT_FALSE(f.controller->isMarginSet(12.0f, QStringLiteral("margin-top")));
    EXPECT_TRUE(f.controller->isMarginSet(4.0f, QStringLiteral("margin-top")));
}

TEST_F(RowFieldStyles, MenuKeysChooseTheBackgroundFormatAndWhichFieldsTakePart)
{
    struct Case {
        EventState event;
        const char* format; // null: nothing changes
    };
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    // Option alone and Shift alone each choose a wider format. Both together, Command, or Option
    // on a key press fall back to the plain one.
    const Case cases[] {
        {eventOf(EventType::LeftMouseUp, 0), "background-color"},
        {eventOf(EventType::LeftMouseUp, ModifierFlag::Option), "background-color-family"},
        {eventOf(EventType::LeftMouseUp, ModifierFlag::Shift), "background-color-descendants"},
        {eventOf(EventType::LeftMouseUp, ModifierFlag::Option | ModifierFlag::Shift), "background-color"},
        {eventOf(EventType::LeftMouseUp, ModifierFlag::Command), "background-color"},
        {eventOf(EventType::KeyDown, ModifierFlag::Option), "background-color"},
    };
    for (const QString& field : {ColumnOutline, QStringLiteral("_column_note")}) {
        for (const Case& c : cases) {
            f.select({"c2"}, field);
            f.userEvent([&] { f.controller->setMultipleBGColor(red); }, c.event);
            const bool rowFormat = QString::fromLatin1(c.format) != QStringLiteral("background-color");
            // Family and descendant colours are written only from the outline column. With Option
            // on the note column nothing is written, while a plain choice there still colours the
            // cell.
            const bool expected = !(rowFormat && field != ColumnOutline);
            EXPECT_EQ(bool(f.ownRule("c2", field, QString::fromLatin1(c.format))), expected) << c.format;
            // A case that wrote nothing may have no step to undo.
            if (f.owner.undo.canUndo())
                f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_FALSE(f.ownRules("c2", field));
        }
    }
}

TEST_F(RowFieldStyles, NothingAddressedColoursTheDocumentAndAnIndexOutsideThePaletteIsClear)
{
    // Nothing is selected and no cursor is set, so the colour goes to the document instead of an
    // item.
    f.userEvent([&] { f.controller->setMultipleBGColor(Color::blackColor()); });
    EXPECT_EQ(f.document->attributeForKey(QStringLiteral("document.background_color")), Value(Color::blackColor()));
    EXPECT_EQ(f.owner.undo.undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Background Color")));
    // An index beyond the palette is not ignored: a colour with alpha 0 is stored and served as
    // the second row colour.
    f.userEvent([&] { f.controller->setAlternatingRowColor2(99); });
    Ref<Color> second = f.document->attributeForKey(QStringLiteral("document.alternating_row_color_2")).as<Color>();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->alphaComponent(), 0.0);
    EXPECT_EQ(f.controller->alternatingRowColors()->objectAtIndex(1), Value(second));
    f.userEvent([&] { f.owner.undo.undo(); });
    // Undo removes the attribute altogether rather than storing a default colour.
    EXPECT_TRUE(f.document->attributeForKey(QStringLiteral("document.alternating_row_color_2")).isNil());
}

TEST_F(RowFieldStyles, TranslucentColoursMakeTheWindowNonOpaque)
{
    struct Case {
        bool striped;
        double firstAlpha, backgroundAlpha;
        bool translucent;
    };
    // With stripes the first row colour decides, without them the background. In the second row
    // the alphas are 1.0 and 0.5 with stripes on, so the translucent background does not count and
    // the window stays opaque.
    const Case cases[] {{true, 0.5, 1.0, true}, {true, 1.0, 0.5, false}, {false, 0.5, 0.5, true}, {false, 0.5, 1.0, false}};
    for (const Case& c : cases) {
        f.document->setAttribute(Value(c.striped), QStringLiteral("document.use_alternating_row_colors"));
        f.document->setAttribute(Color::colorWithCalibratedWhite(1, c.firstAlpha), QStringLiteral("document.alternating_row_color_1"));
        // The background goes last and through the controller, because the stripe attributes are
        // set directly on the document and the window's opacity is checked after this command.
        f.userEvent([&] {
            f.controller->setDocumentAttribute(Color::colorWithCalibratedWhite(0, c.backgroundAlpha),
                QStringLiteral("document.background_color"), QStringLiteral("x"));
        });
        EXPECT_EQ(f.controller->isTranslucentBackgroundColor(), c.translucent);
        EXPECT_EQ(f.services.opaque, !c.translucent);
    }
}

TEST_F(RowFieldStyles, CompressionMarksEveryItemAndLockingEndsTheEdit)
{
    // Empties the list so that the count below comes from the compression command alone.
    f.document->outline().clearModifiedItemsList();
    f.userEvent([&] {
        f.controller->setDocumentAttribute(true, QStringLiteral("document.use_compression"), QStringLiteral("Compress"));
    });
    EXPECT_EQ(f.document->outline().modifiedItems()->count(), f.document->outline().count());
    // Puts the fake editor in the middle of an edit on c1, so the null pointer after locking shows
    // that the command ended it.
    f.owner.editor.editing = f["c1"];
    f.controller->setCursoredItemPointer(f.pointer("c1"), false);
    f.userEvent([&] { f.controller->setDocumentAttribute(true, QStringLiteral("document.is_locked"), QStringLiteral("Lock")); });
    EXPECT_EQ(f.owner.editor.editing, nullptr);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(f.document->attributeForKey(QStringLiteral("document.is_locked")).isNil());
    EXPECT_EQ(f.owner.undo.redoActionName(), QStringLiteral("Lock"));
}

TEST_F(RowFieldStyles, PageBreaksGoToTheItemsWithoutAndCheckboxesToTheChildren)
{
    f.select({"c1"});
    f.userEvent([&] { f.controller->pageBreakSelectedItems(); });
    f.select({"c1", "c2"});
    // -1 stands for a mixed selection: c1 has a break, c2 has none.
    EXPECT_EQ(f.controller->pageBreakState(), -1);
    // On a mixed selection the command adds the missing breaks instead of removing the existing
    // one, so the state becomes 1.
    f.userEvent([&] { f.controller->pageBreakSelectedItems(); });
    EXPECT_EQ(f.controller->pageBreakState(), 1);
    EXPECT_TRUE(f.ownRule("c2", FieldItem, QStringLiteral("page-break-before")));

    f.select({"p"});
    // Without modifiers only the direct children get a checkbox, neither the parent nor the
    // grandchild. Command, further down, addresses the selected item itself.
    f.userEvent([&] { f.controller->hasCheckboxSelectedItems(); }, menuChoice(0));
    EXPECT_FALSE(f["p"]->hasCheckbox());
    EXPECT_TRUE(f["c1"]->hasCheckbox());
    EXPECT_FALSE(f["g"]->hasCheckbox());
    EXPECT_EQ(f.owner.undo.undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Put Checkbox")));
    f.userEvent([&] { f.controller->hasCheckboxSelectedItems(); }, menuChoice(ModifierFlag::Command));
    EXPECT_TRUE(f["p"]->hasCheckbox());
}

TEST_F(RowFieldStyles, ColourLabelsGoToTheTextSelectionOrToTheRows)
{
    // With a text selection in the field editor only that text is labelled.
    f.owner.editor.editing = f["c1"];
    f.controller->setCursoredItemPointer(f.pointer("c1", FieldText), false);
    f.controller->setCursoredField(FieldText);
    f.owner.editor.ranges = {{0, 1}};
    // The selected row differs from the edited item, so a label landing in the wrong place shows
    // up.
    f.select({"c2"});
    f.userEvent([&] { f.controller->selectLabel(2, false); });
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    EXPECT_EQ(f.owner.editor.inserted[0]->attributesAtIndex(0)->objectForKey(QStringLiteral("QUR Color Label")).toInt(), 2);
    EXPECT_FALSE(f.ownRules("c2", FieldItem));
    // To the rows: the text selection is ignored.
    f.userEvent([&] { f.controller->selectLabel(2, true); });
    EXPECT_EQ(ruleValue("c2", FieldItem, QStringLiteral("color-label")).toInt(), 2);
    // c1 is not selected; it is labelled as the item at the cursor.
    EXPECT_EQ(ruleValue("c1", FieldItem, QStringLiteral("color-label")).toInt(), 2);
    // Ends the edit so that the state is asked of the rows, which both carry label 2.
    f.owner.editor.editing = nullptr;
    EXPECT_TRUE(f.controller->labelStateWithNumber(2));
    EXPECT_FALSE(f.controller->labelStateWithNumber(1));
}

} // namespace ziv::test
