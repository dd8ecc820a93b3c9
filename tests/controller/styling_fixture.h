// A controller fixture for the style, column and flag commands: the stylesheet engine installed,
// a scripted rule editor, a colour palette, the column menus and the pasteboard held as data, and
// helpers that read an item's own rules and compare compiled stylesheets with a fresh compile.
#pragma once

#include "controller_fakes.h"
#include "undo_harness.h"

#include <gtest/gtest.h>

#include "controller/PasteboardDecoders.h"
#include "controller/StylingServices.h"
#include "platform/services/Pasteboard.h"
#include "platform/text/Color.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"


#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace ziv::test {

// The event of a menu choice or a key press, with the modifier keys held.
inline EventState eventOf(EventType type, unsigned modifierFlags)
{
    EventState event;
    event.type = type;
    event.modifierFlags = modifierFlags;
    return event;
}

class FakeStylingServices : public StylingServices {
public:
    // Answers of the rule editor in turn; an empty optional cancels, a null rule returns the
    // rule it was given unchanged.
    std::deque<std::optional<Ref<Dictionary>>> ruleAnswers;
    std::vector<Ref<Dictionary>> rulesShown;
    Ref<Array> palette = Array::create();
    std::vector<MenuEntry> menuEntries;
    int menuUpdates = 0;
    std::vector<QString> contextMenus;
    MemoryPasteboard pasteboard;
    bool opaque = true;
    bool stylesheetPanelVisible = false;
    int itemStylesheetShown = 0;
    int documentStylesheetShown = 0;
    std::vector<double> titleEdits;
    bool header = false;

    FakeStylingServices()
    {
        palette->addObject(Color::colorWithCalibratedRed(1, 0, 0, 1));
        palette->addObject(Color::colorWithCalibratedRed(0, 1, 0, 1));
        palette->addObject(Color::colorWithCalibratedRed(0, 0, 1, 0.5));
    }
    Ref<Dictionary> configureRule(const Ref<Dictionary>& rule) override
    {
        rulesShown.push_back(rule);
        if (ruleAnswers.empty())
            return nullptr;
        std::optional<Ref<Dictionary>> answer = ruleAnswers.front();
        ruleAnswers.pop_front();
        if (!answer)
            return nullptr;
        return *answer ? *answer : rule;
    }
    bool isStyleSheetPanelVisible() const override { return stylesheetPanelVisible; }
    void showItemStylesheet() override { ++itemStylesheetShown; }
    void showDocumentStylesheet() override { ++documentStylesheetShown; }
    Ref<Array> backgroundColorsArray() const override { return palette; }
    Ref<Array> defaultAlternatingRowColors() const override
    {
        Ref<Array> colors = Array::create();
        colors->addObject(Color::whiteColor());
        colors->addObject(Color::colorWithCalibratedWhite(0.9, 1.0));
        return colors;
    }
    bool isWindowOpaque() const override { return opaque; }
    void setWindowOpaque(bool value) override { opaque = value; }
    void showColumnHeader(bool shown) override { header = shown; }
    void editColumnTitleAt(double x, bool) override { titleEdits.push_back(x); }
    void setUserColumnMenuItems(const std::vector<MenuEntry>& entries) override
    {
        menuEntries = entries;
        ++menuUpdates;
    }
    void popUpContextMenu(const QString& menu, const QPointF&) override { contextMenus.push_back(menu); }
    Ref<Array> resizing;
    Ref<Array> serializedColumnsArrayForResizing() const override { return resizing; }
    Pasteboard* generalPasteboard() const override { return const_cast<MemoryPasteboard*>(&pasteboard); }
};

// Compiles and applies every item as a document is after opening, lays out, and forgets the
// change records and undo.
inline void settle(ControllerFixture& fixture)
{
    if (!fixture.root->itemRawDictionary()->dictionaryForKey(FieldText)->containsKey(KeyStylesheet))
        setStylesheets(defaultStylesheets(), fixture.root);
    fixture.document->outline().reconstructSerializedItemsIDs();
    fixture.controller->updateAndApplyStylesheetCache();
    fixture.relayout();
    fixture.document->outline().clearChangedItemsList();
    fixture.document->outline().clearModifiedItemsList();
    fixture.owner.undo.removeAllActions();
}

// Services for a plain fixture (the undo table builds its own): a fresh set per call.
inline FakeStylingServices& installStylingServices(ControllerFixture& fixture)
{
    static std::map<const ControllerFixture*, std::unique_ptr<FakeStylingServices>> held;
    installItemStylesheetService();
    auto& services = held[&fixture];
    services = std::make_unique<FakeStylingServices>();
    fixture.owner.styling = services.get();
    return *services;
}

inline FakeStylingServices& stylingServicesOf(ControllerFixture& fixture)
{
    return *static_cast<FakeStylingServices*>(fixture.owner.styling);
}

// The outline's own rules and the selection, read and set by item name.
inline Ref<Array> ownRules(ControllerFixture& fixture, const std::string& name, const QString& field)
{
    Ref<Dictionary> fieldDictionary = fixture[name]->itemRawDictionary()->dictionaryForKey(field);
    return fieldDictionary ? fieldDictionary->arrayForKey(KeyStylesheet) : nullptr;
}

inline Ref<Dictionary> ownRule(ControllerFixture& fixture, const std::string& name, const QString& field, const QString& format)
{
    if (Ref<Array> rules = ownRules(fixture, name, field))
        for (const Value& rule : *rules)
            if (rule.toDictionary()->stringForKey(QStringLiteral("format")) == format)
                return rule.toDictionary();
    return nullptr;
}

inline void selectItems(ControllerFixture& fixture, const std::vector<std::string>& names, const QString& field = QString())
{
    Ref<Array> objects = Array::create();
    for (const std::string& name : names)
        objects->addObject(fixture.pointer(name, field.isNull() ? FieldItem : field));
    fixture.controller->setSelectedObjectsWithUndo(objects);
}

// A fixture whose outline is compiled and applied as a document is after opening.
class StylingFixture : public ControllerFixture {
public:
    StylingFixture()
    {
        installItemStylesheetService();
        owner.styling = &services;
    }
    ~StylingFixture() { owner.styling = nullptr; }

    void settle() { ziv::test::settle(*this); }
    // root: p (c1 (g), c2), q; settled.
    void buildFamily()
    {
        child("root", "p");
        children("p", "c", 2);
        child("c1", "g");
        child("root", "q");
        settle();
    }
    Ref<Array> ownRules(const std::string& name, const QString& field) { return ziv::test::ownRules(*this, name, field); }
    Ref<Dictionary> ownRule(const std::string& name, const QString& field, const QString& format)
    {
        return ziv::test::ownRule(*this, name, field, format);
    }
    // Selects, and forgets the selection's undo: the tests undo the commands that follow.
    void select(const std::vector<std::string>& names, const QString& field = QString())
    {
        selectItems(*this, names, field);
        owner.undo.removeAllActions();
    }
    FakeStylingServices services;
};

// Every item's compiled stylesheet and applied looks as they are, against a fresh compile and
// application of the whole outline: empty when they agree, else the ids that differ.
inline std::string differenceFromFreshApplication(ControllerFixture& fixture)
{
    auto capture = [&fixture]() {
        Ref<Dictionary> state = Dictionary::create();
        for (OutlineItem* outlineItem : fixture.document->outline().items()) {
            auto* item = static_cast<ControllerItem*>(outlineItem);
            Ref<Dictionary> entry = Dictionary::create();
            entry->setObject(
                item->stylesheetArrayCache() ? Value(item->stylesheetArrayCache()).deepCopy() : Value(), QStringLiteral("compiled"));
            Ref<Dictionary> raw = Value(item->itemRawDictionary()).deepCopy().toDictionary();
            raw->removeObjectForKey(ColumnModificationDate);
            entry->setObject(raw, QStringLiteral("fields"));
            entry->setObject(item->isFiltered(), QStringLiteral("filtered"));
            state->setObject(entry, QString::number(item->uniqueIdValue()));
        }
        fixture.relayout();
        Ref<Array> displayed = Array::create();
        for (ControllerItem* item : fixture.controller->displayedItemsArray())
            displayed->addObject(QString::number(item->uniqueIdValue()));
        state->setObject(displayed, QStringLiteral("displayed"));
        return state;
    };
    const Ref<Dictionary> now = capture();
    UndoManager& undo = fixture.owner.undo;
    undo.disableUndoRegistration();
    for (OutlineItem* item : fixture.document->outline().items())
        static_cast<ControllerItem*>(item)->applyStylesheetArrayWithColumns(&fixture.document->columns());
    undo.enableUndoRegistration();
    const Ref<Dictionary> fresh = capture();
    // Names the item, the part and the field that differ.
    std::string difference;
    for (const QString& key : fresh->allKeys()) {
        const Value a = now->objectForKey(key);
        const Value b = fresh->objectForKey(key);
        if (a == b)
            continue;
        if (!a.isDictionary() || !b.isDictionary()) {
            difference += key.toStdString() + ": " + a.description().toStdString() + "\n  fresh: "
                + b.description().toStdString() + "\n";
            continue;
        }
        for (const QString& part : b.toDictionary()->allKeys()) {
            const Value pa = a.toDictionary()->objectForKey(part);
            const Value pb = b.toDictionary()->objectForKey(part);
            if (pa == pb)
                continue;
            QStringList fields = pb.isDictionary() ? pb.toDictionary()->allKeys() : QStringList {};
            if (pa.isDictionary())
                for (const QString& field : pa.toDictionary()->allKeys())
                    if (!fields.contains(field))
                        fields.append(field);
            if (fields.isEmpty())
                difference += key.toStdString() + " " + part.toStdString() + "\n";
            for (const QString& field : fields) {
                const Value fa = pa.isDictionary() ? pa.toDictionary()->objectForKey(field) : Value();
                const Value fb = pb.isDictionary() ? pb.toDictionary()->objectForKey(field) : Value();
                if (fa != fb)
                    difference += key.toStdString() + " " + part.toStdString() + " " + field.toStdString() + ": "
                        + fa.description().left(400).toStdString() + "\n  fresh: " + fb.description().left(400).toStdString()
                        + "\n";
            }
        }
    }
    return difference;
}

// A command, its undo and its redo each leave the compiled stylesheets, the applied looks and the
// displayed rows as a fresh application of the whole outline gives them.
inline void expectFreshApplicationThroughUndoAndRedo(const UndoCase& undoCase, bool commandMustChange)
{
    ControllerFixture fixture;
    undoCase.setup(fixture);
    fixture.owner.undo.removeAllActions();
    ASSERT_EQ(differenceFromFreshApplication(fixture), "") << "the setup";
    fixture.userEvent([&] { undoCase.command(fixture); });
    if (commandMustChange) {
        EXPECT_TRUE(fixture.owner.undo.canUndo()) << "the command changed nothing";
    }
    EXPECT_EQ(differenceFromFreshApplication(fixture), "") << "after the command";
    fixture.userEvent([&] { fixture.owner.undo.undo(); });
    EXPECT_EQ(differenceFromFreshApplication(fixture), "") << "after undo";
    fixture.userEvent([&] { fixture.owner.undo.redo(); });
    EXPECT_EQ(differenceFromFreshApplication(fixture), "") << "after redo";
}

} // namespace ziv::test
