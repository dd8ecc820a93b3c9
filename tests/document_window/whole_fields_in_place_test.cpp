// Text commands on whole selected fields change each field's own text in place, instead of
// joining every selected text in the font configurer and reading it back. Both routes must give
// the same stored texts, menu states, undo and redo: each case runs through both and compares.
#include "window_test_support.h"

#include "controller/FieldValueRecords.h"
#include "controller/FontConfigurerContents.h"
#include "controller/FontTraitMemo.h"
#include "document_window/WindowToolbar.h"
#include "platform/actions/ActionDispatcher.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/SavedFontDescriptors.h"
#include "toolbox/TextAttributes.h"

#include <QMenu>
#include <QToolBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTemporaryDir>

#include <functional>

namespace ziv::test {
namespace {

Ref<Font> font(const QString& family, bool bold = false, bool italic = false)
{
    QFont qfont(family, 13);
    qfont.setBold(bold);
    qfont.setItalic(italic);
    return Font::fontWithQFont(qfont);
}

// The fields' texts: plain, bold, partly bold, another family partly underlined, two centred
// paragraphs truncated at the tail, empty, without any font, italic with a colour.
std::vector<Ref<AttributedString>> mixedTexts()
{
    std::vector<Ref<AttributedString>> texts;
    const auto styled = [](const QString& string, const Ref<Font>& f) {
        Ref<AttributedString> text = AttributedString::create(string);
        if (f)
            text->addAttribute(FontAttributeName, f, {0, text->length()});
        return text;
    };
    texts.push_back(styled(QStringLiteral("plain sans"), font(QStringLiteral("DejaVu Sans"))));
    texts.push_back(styled(QStringLiteral("all bold"), font(QStringLiteral("DejaVu Sans"), true)));
    Ref<AttributedString> partly = styled(QStringLiteral("partly bold"), font(QStringLiteral("DejaVu Sans")));
    partly->addAttribute(FontAttributeName, font(QStringLiteral("DejaVu Sans"), true), {0, 6});
    texts.push_back(partly);
    Ref<AttributedString> serif = styled(QStringLiteral("serif underlined"), font(QStringLiteral("DejaVu Serif")));
    serif->addAttribute(UnderlineStyleAttributeName, Value(int(UnderlineStyleSingle)), {6, 10});
    texts.push_back(serif);
    Ref<AttributedString> centred = styled(QStringLiteral("first line\nsecond line"), font(QStringLiteral("DejaVu Sans Mono")));
    Ref<ParagraphStyle> centre = ParagraphStyle::create();
    centre->setAlignment(TextAlignment::Center);
    centre->setLineBreakMode(LineBreakMode::ByTruncatingTail);
    centred->addAttribute(ParagraphStyleAttributeName, centre, {0, centred->length()});
    texts.push_back(centred);
    texts.push_back(AttributedString::create(QString()));
    texts.push_back(AttributedString::create(QStringLiteral("no font at all")));
    Ref<AttributedString> italic = styled(QStringLiteral("italic red"), font(QStringLiteral("DejaVu Serif"), false, true));
    italic->addAttribute(ForegroundColorAttributeName, Color::colorWithQColor(Qt::red), {7, 3});
    texts.push_back(italic);
    return texts;
}

struct TextCommand {
    const char* action;
    int tag;
};

// What one route gave: every item's text (runs and attributes written out) after the command,
// after its undo and after its redo, and the states the Format menu showed before it. Archives
// are not compared: they number shared objects as they are met, so equal texts made apart can
// archive differently; and the marks of restored attributes are left out.
struct Outcome {
    std::vector<int> statesBefore;
    std::vector<std::string> initial, done, undone, redone;
    // The whole text fields (see writtenFields) at the same four points.
    std::vector<std::string> initialFields, doneFields, undoneFields, redoneFields;
    QString undoName;
    // Whether the command filled the configurer's text view (joined the selected texts).
    bool configurerFilled = false;
};

// The configurer's text view as it stands: a refill or an edit changes the document or its
// revision.
std::pair<const QTextDocument*, int> configurerTextState(DocumentWindow& window)
{
    const auto* view = dynamic_cast<const QTextEdit*>(window.fontConfigurer());
    const QTextDocument* document = view ? view->document() : nullptr;
    return {document, document ? document->revision() : -1};
}

class WholeFieldsWindow {
public:
    explicit WholeFieldsWindow(std::function<std::vector<Ref<AttributedString>>()> texts = mixedTexts)
        : textsOf(std::move(texts))
        , open(writePackage(dir.path(), int(textsOf().size())))
    {
        window = &showActive(open);
        for (OutlineItem* item = window->documentController().outline().topItem()->child(); item; item = item->lower())
            items.push_back(static_cast<ControllerItem*>(item));
    }

    // The restore marks count displays, which differ from run to run by nature.
    static std::string writtenText(const Ref<AttributedString>& stored)
    {
        if (!stored)
            return "(none)";
        Ref<AttributedString> text = stored->mutableCopy();
        for (const QString& mark : {RestoredFontDescriptorMarkerAttributeName, RestoredTableAndListMarkerAttributeName})
            text->removeAttribute(mark, {0, text->length()});
        return text->description().toStdString();
    }

    std::vector<std::string> writtenTexts() const
    {
        std::vector<std::string> written;
        for (ControllerItem* item : items)
            written.push_back(writtenText(item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>()));
        return written;
    }

    // Each item's whole text field, every entry in its order, and whether the next save rewrites it.
    std::vector<std::string> writtenFields() const
    {
        std::vector<std::string> written;
        const Ref<Dictionary>& modified = window->documentController().outline().modifiedItems();
        for (ControllerItem* item : items) {
            std::string each = modified && modified->containsKey(QString::number(item->uniqueIdValue())) ? "modified;" : ";";
            const Ref<Dictionary> field = item->copyOfField(FieldText).toDictionary();
            if (field)
                field->forEach([&each](const QString& key, const Value& value) {
                    each += key.toStdString() + "="
                        + (value.as<AttributedString>() ? writtenText(value.as<AttributedString>())
                                                        : value.description().toStdString())
                        + ";";
                });
            written.push_back(each);
        }
        return written;
    }

    Outcome run(bool inPlace, const std::vector<int>& selected, const TextCommand& command)
    {
        ControllerDocument& controller = window->documentController();
        controller.setWholeFieldsChangedInPlace(inPlace);
        const std::vector<Ref<AttributedString>> texts = textsOf();
        for (size_t i = 0; i < items.size(); ++i) {
            // An entry before the text in every other field: the changed field keeps it, in its place.
            if (entryBeforeText) {
                items[i]->replaceField(FieldText, Value());
                if (i % 2 == 1)
                    items[i]->setObject(Array::create({Value(1)}), kMarks, FieldText);
            }
            items[i]->setObject(texts[i]->mutableCopy(), KeyValue, FieldText);
        }
        Ref<Array> selection = Array::create();
        for (int index : selected)
            selection->addObject(items[size_t(index)]->pointerDictionaryWithField(FieldText));
        {
            UserEventScope event {EventState {}};
            controller.setSelectedObjectsWithUndo(selection);
        }
        QApplication::processEvents();
        window->undoManager()->removeAllActions();
        controller.outline().clearModifiedItemsList();

        Outcome outcome;
        outcome.initial = writtenTexts();
        outcome.initialFields = writtenFields();
        window->validateMenu(window->menuNamed(QStringLiteral("Format")));
        for (const TextCommand& state : {TextCommand {"addFontTrait:", 2}, TextCommand {"addFontTrait:", 1}, TextCommand {"underline:", 0},
                 TextCommand {"setTextLineBreak:", 0}, TextCommand {"setTextLineBreak:", 4}})
            outcome.statesBefore.push_back(menuItemState(window->menuItemWithAction(QString::fromLatin1(state.action), state.tag)));
        // The menu's states were read without joining the texts: the command finds the
        // configurer still stale and takes the route in place.
        if (inPlace)
            EXPECT_TRUE(window->fontConfigurer() && window->fontConfigurer()->needsReloadText());
        QAction* item = window->menuItemWithAction(QString::fromLatin1(command.action), command.tag);
        EXPECT_TRUE(item && item->isEnabled()) << command.action;
        if (!item || !item->isEnabled())
            return outcome;
        const auto configurerBefore = configurerTextState(*window);
        {
            UserEventScope event {EventState {}};
            item->trigger();
        }
        outcome.configurerFilled = configurerTextState(*window) != configurerBefore;
        QApplication::processEvents();
        // The entry kept beside the text is changed in place: the undo must give back what the
        // field held before the command all the same.
        if (entryBeforeText)
            for (ControllerItem* each : items)
                if (const Ref<Array> marks = each->objectForKeyDirectly(kMarks, FieldText).toArray())
                    marks->addObject(Value(2));
        outcome.done = writtenTexts();
        outcome.doneFields = writtenFields();
        outcome.undoName = window->undoManager()->undoActionName();
        window->performAction(QStringLiteral("undo:"));
        QApplication::processEvents();
        outcome.undone = writtenTexts();
        outcome.undoneFields = writtenFields();
        window->performAction(QStringLiteral("redo:"));
        QApplication::processEvents();
        outcome.redone = writtenTexts();
        outcome.redoneFields = writtenFields();
        controller.setWholeFieldsChangedInPlace(true);
        return outcome;
    }

    std::function<std::vector<Ref<AttributedString>>()> textsOf;
    // Every other text field gets an array under kMarks before its text, changed in place after
    // the command.
    bool entryBeforeText = false;
    inline static const QString kMarks = QStringLiteral("marks");
    QTemporaryDir dir;
    OpenWindow open;
    DocumentWindow* window = nullptr;
    std::vector<ControllerItem*> items;
};

TEST(WholeFieldsInPlace, TextCommandsGiveWhatTheConfigurersJoinedTextGave)
{
    WholeFieldsWindow f;
    ASSERT_EQ(f.items.size(), mixedTexts().size());
    const std::vector<std::vector<int>> selections {
        {0, 1, 2, 3, 4, 5, 6, 7}, // every kind, starting plain
        {1, 2}, // starting bold: bold comes off
        {5, 2, 0}, // an empty field first
        {3, 6}, // partly underlined first
        {4}, // two centred paragraphs
        {7, 1}, // italic first
    };
    const std::vector<TextCommand> commands {{"addFontTrait:", 2}, {"addFontTrait:", 1}, {"underline:", 0}};
    for (const std::vector<int>& selection : selections)
        for (const TextCommand& command : commands) {
            SCOPED_TRACE(testing::Message() << command.action << command.tag << " on " << selection.size()
                                            << " fields starting at " << selection.front());
            const Outcome joined = f.run(false, selection, command);
            const Outcome inPlace = f.run(true, selection, command);
            EXPECT_EQ(inPlace.statesBefore, joined.statesBefore);
            EXPECT_EQ(inPlace.undoName, joined.undoName);
            ASSERT_EQ(inPlace.done.size(), joined.done.size());
            for (size_t i = 0; i < joined.done.size(); ++i) {
                EXPECT_EQ(inPlace.done[i], joined.done[i]) << "field " << i << " after the command";
                EXPECT_EQ(inPlace.undone[i], joined.undone[i]) << "field " << i << " after undo";
                EXPECT_EQ(inPlace.redone[i], joined.redone[i]) << "field " << i << " after redo";
                EXPECT_EQ(inPlace.redone[i], inPlace.done[i]) << "field " << i << ": redo is the command again";
            }
            EXPECT_EQ(inPlace.undone, inPlace.initial) << "undo gives back every text as it was";
            EXPECT_FALSE(inPlace.configurerFilled) << "the route in place joined the selected texts after all";
            const bool changedAny = inPlace.done != inPlace.undone;
            EXPECT_TRUE(changedAny || selection == std::vector<int> {5}) << "the command changed no field";
        }
}

// Everything the Format menu (its submenus too) and the toolbar show for the selection as it
// stands: each item's action, tag, enabled state, checked state and title. The configurer is made
// stale before each item, as a change of the selection leaves it, so that each state is read from
// the whole fields themselves and not from a text an earlier item had joined.
std::vector<std::string> shownStates(DocumentWindow& window)
{
    std::vector<std::string> shown;
    const auto stale = [&window] {
        if (FontConfigurer* configurer = window.fontConfigurer())
            configurer->setNeedsReloadText(true);
    };
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            if (item->menu()) {
                walk(item->menu());
                continue;
            }
            stale();
            ActionDispatcher::sharedDispatcher().validateItem(item);
            shown.push_back(QStringLiteral("%1 %2 %3 %4 %5")
                                .arg(menuItemAction(item))
                                .arg(menuItemTag(item))
                                .arg(item->isEnabled())
                                .arg(menuItemState(item))
                                .arg(menuItemTitle(item))
                                .toStdString());
        }
    };
    if (QMenu* format = window.menuNamed(QStringLiteral("Format")))
        walk(format);
    stale();
    window.windowToolbar().doValidateToolbarItem();
    if (QToolBar* toolbar = window.windowToolbar().toolbar())
        for (QAction* item : toolbar->actions())
            shown.push_back(QStringLiteral("toolbar %1 %2 %3")
                                .arg(WindowToolbar::identifierOfItem(item))
                                .arg(item->isEnabled())
                                .arg(item->toolTip())
                                .toStdString());
    return shown;
}

// The menus' and the toolbar's states read from whole fields walk them only as far as the answer
// is decided: what they show equals what reading every field the refill places showed, for mixed
// selections of fields or rows, and after each command's do, undo and redo.
TEST(WholeFieldsInPlace, MenusAndToolbarShowWhatReadingEveryPlacedFieldShowed)
{
    WholeFieldsWindow f;
    ASSERT_EQ(f.items.size(), mixedTexts().size());
    struct Selection {
        std::vector<int> items;
        bool rows;
    };
    const std::vector<Selection> selections {
        {{0, 1, 2, 3, 4, 5, 6, 7}, false}, // every kind, starting plain
        {{1, 2}, false}, // starting bold
        {{5, 3, 0}, false}, // an empty field first, then underlined
        {{6, 4}, false}, // no font first, then centred
        {{7, 1}, false}, // italic first
        {{5}, false}, // nothing to place
        {{3, 0, 1}, true}, // rows, underlined first
        {{5, 4, 2}, true}, // rows, an empty one first
    };
    const std::vector<TextCommand> commands {{"addFontTrait:", 2}, {"underline:", 0}, {"addFontTrait:", 1}};
    ControllerDocument& controller = f.window->documentController();
    for (const Selection& selection : selections)
        for (const TextCommand& command : commands) {
            SCOPED_TRACE(testing::Message() << command.action << command.tag << " on " << selection.items.size()
                                            << (selection.rows ? " rows" : " fields") << " starting at "
                                            << selection.items.front());
            // Per route: the states before the command, after it, after undo and after redo.
            std::vector<std::vector<std::string>> seen[2];
            for (const bool quick : {false, true}) {
                placed_field_walk::quickRoute.set(quick);
                const std::vector<Ref<AttributedString>> texts = mixedTexts();
                for (size_t i = 0; i < f.items.size(); ++i)
                    f.items[i]->setObject(texts[i]->mutableCopy(), KeyValue, FieldText);
                Ref<Array> chosen = Array::create();
                for (int index : selection.items)
                    chosen->addObject(selection.rows ? f.items[size_t(index)]->pointerDictionary()
                                                     : f.items[size_t(index)]->pointerDictionaryWithField(FieldText));
                {
                    UserEventScope event {EventState {}};
                    controller.setSelectedObjectsWithUndo(chosen);
                }
                QApplication::processEvents();
                f.window->undoManager()->removeAllActions();
                std::vector<std::vector<std::string>>& steps = seen[quick];
                steps.push_back(shownStates(*f.window));
                if (FontConfigurer* configurer = f.window->fontConfigurer())
                    configurer->setNeedsReloadText(true);
                if (QAction* item = f.window->menuItemWithAction(QString::fromLatin1(command.action), command.tag);
                    item && item->isEnabled()) {
                    UserEventScope event {EventState {}};
                    item->trigger();
                }
                QApplication::processEvents();
                steps.push_back(shownStates(*f.window));
                f.window->performAction(QStringLiteral("undo:"));
                QApplication::processEvents();
                steps.push_back(shownStates(*f.window));
                f.window->performAction(QStringLiteral("redo:"));
                QApplication::processEvents();
                steps.push_back(shownStates(*f.window));
            }
            placed_field_walk::quickRoute.set(true);
            const char* const names[] = {"before", "done", "undone", "redone"};
            ASSERT_EQ(seen[true].size(), std::size(names));
            ASSERT_EQ(seen[false].size(), std::size(names));
            for (size_t step = 0; step < std::size(names); ++step) {
                ASSERT_EQ(seen[true][step].size(), seen[false][step].size()) << names[step];
                for (size_t i = 0; i < seen[false][step].size(); ++i)
                    EXPECT_EQ(seen[true][step][i], seen[false][step][i]) << names[step];
            }
        }
}

// Fields holding the very same font objects, as fields styled by one stylesheet do: one family
// at two sizes, another family, runs of both in one field, fields without a font (their
// stylesheet's), and one already bold.
std::vector<Ref<AttributedString>> textsSharingFonts()
{
    const Ref<Font> small = font(QStringLiteral("DejaVu Sans"));
    const Ref<Font> large = Font::fontWithQFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    const Ref<Font> serif = font(QStringLiteral("DejaVu Serif"));
    const auto styled = [](const QString& string, const Ref<Font>& f) {
        Ref<AttributedString> text = AttributedString::create(string);
        if (f)
            text->addAttribute(FontAttributeName, f, {0, text->length()});
        return text;
    };
    std::vector<Ref<AttributedString>> texts;
    texts.push_back(styled(QStringLiteral("small"), small));
    texts.push_back(styled(QStringLiteral("large"), large));
    Ref<AttributedString> both = styled(QStringLiteral("small then large"), small);
    both->addAttribute(FontAttributeName, large, {6, 10});
    texts.push_back(both);
    texts.push_back(styled(QStringLiteral("serif"), serif));
    texts.push_back(AttributedString::create(QStringLiteral("no font")));
    texts.push_back(styled(QStringLiteral("small again"), small));
    texts.push_back(styled(QStringLiteral("already bold"), font(QStringLiteral("DejaVu Sans"), true)));
    texts.push_back(AttributedString::create(QStringLiteral("no font again")));
    return texts;
}

// Bold, italic, Bigger and Smaller convert each distinct font of the selected fields once and give
// the converted one to every run that held it, its saved descriptor made once too: the same texts,
// undo and redo as converting and describing every run's own (one family at two sizes stays two
// sizes apart).
TEST(WholeFieldsInPlace, FontsConvertedOnceGiveWhatEachRunsOwnConversionGave)
{
    WholeFieldsWindow f(textsSharingFonts);
    ASSERT_EQ(f.items.size(), textsSharingFonts().size());
    const std::vector<std::vector<int>> selections {{0, 1, 2, 3, 4, 5, 6, 7}, {6, 1, 2, 0}, {4, 7, 3}};
    for (const std::vector<int>& selection : selections)
        for (const TextCommand& command : {TextCommand {"addFontTrait:", 2}, TextCommand {"addFontTrait:", 1},
                 TextCommand {"modifyFont:", 3}, TextCommand {"modifyFont:", 4}}) {
            SCOPED_TRACE(testing::Message() << command.action << command.tag << " on " << selection.size()
                                            << " fields starting at " << selection.front());
            font_trait_memo::quickRoute.set(false);
            SavedFontDescriptorsScope::quickRoute.set(false);
            const Outcome each = f.run(true, selection, command);
            font_trait_memo::quickRoute.set(true);
            SavedFontDescriptorsScope::quickRoute.set(true);
            const Outcome once = f.run(true, selection, command);
            EXPECT_EQ(once.initial, each.initial);
            EXPECT_EQ(once.done, each.done);
            EXPECT_EQ(once.undone, each.undone);
            EXPECT_EQ(once.redone, each.redone);
            EXPECT_NE(once.done, once.initial) << "the command changed no field";
        }
}

// The changed texts are set with the items at hand, not through a record of each field that the
// setter reads and looks up again, and the copy kept for the undo shares the texts' runs: the
// same whole fields (an entry before the text kept in its place, and put back by the undo as it
// was though changed in place since), the same fields listed for the next save, the same undo
// and redo as the plain routes.
TEST(WholeFieldsInPlace, FieldValuesSetWithoutRecordsGiveWhatTheRecordsGave)
{
    const auto routes = [](bool direct, bool shared) {
        field_value_records::quickRoute.set(direct);
        undo_field_copies::quickRoute.set(shared);
    };
    WholeFieldsWindow f;
    f.entryBeforeText = true;
    ASSERT_EQ(f.items.size(), mixedTexts().size());
    const std::vector<std::vector<int>> selections {{0, 1, 2, 3, 4, 5, 6, 7}, {3, 6, 1}, {7}};
    for (const std::vector<int>& selection : selections)
        for (const TextCommand& command :
            {TextCommand {"addFontTrait:", 2}, TextCommand {"addFontTrait:", 1}, TextCommand {"underline:", 0}}) {
            SCOPED_TRACE(testing::Message() << command.action << command.tag << " on " << selection.size()
                                            << " fields starting at " << selection.front());
            routes(false, false);
            const Outcome records = f.run(true, selection, command);
            for (const auto& [direct, shared] : {std::pair {true, false}, std::pair {false, true}, std::pair {true, true}}) {
                SCOPED_TRACE(testing::Message() << "direct " << direct << ", runs shared " << shared);
                routes(direct, shared);
                const Outcome quick = f.run(true, selection, command);
                EXPECT_EQ(quick.initialFields, records.initialFields);
                EXPECT_EQ(quick.doneFields, records.doneFields);
                EXPECT_EQ(quick.undoneFields, records.undoneFields);
                EXPECT_EQ(quick.redoneFields, records.redoneFields);
                EXPECT_EQ(quick.undoName, records.undoName);
                EXPECT_EQ(quick.undone, quick.initial) << "undo gives back every text as it was";
                EXPECT_EQ(quick.redoneFields, quick.doneFields) << "redo is the command again";
                EXPECT_NE(quick.doneFields, quick.initialFields) << "the command changed no field";
            }
            routes(true, true);
        }
}

} // namespace
} // namespace ziv::test
