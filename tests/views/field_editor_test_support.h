// Fixture of the field editor's tests: an outline of named items with an editing controller, the
// real field editor placed on a plain widget standing in for the editor pane (rows of 20 points,
// as the controller's fake layout lays them out), a comment pane with its note view, and a
// document at the end of the responder chain that records the actions the editor's keys send.
#pragma once

#include "controller/controller_fakes.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/Responder.h"
#include "platform/services/PlatformLog.h"
#include "platform/text/Font.h"
#include "views/editor/FieldEditorHost.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"

#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace ziv::test {

// A handler is registered for each name passed in, and it appends that name to `performed`, so the
// list keeps the order in which the actions arrived. An action outside the list gets no handler
// here and leaves no entry.
class ActionRecorder : public Responder {
public:
    explicit ActionRecorder(const QStringList& actions)
    {
        // The lambda copies the action name but captures the recorder by pointer, so the recorder
        // has to stay at its address for as long as the handlers can run.
        for (const QString& action : actions)
            setActionHandler(action, [this, action](QObject*) { performed.append(action); });
    }
    QString responderClassName() const override { return QStringLiteral("OutlinerDocument"); }
    QStringList performed;
};

// The fixture fills `key` after construction. The main window's responders stay empty, so an
// action can find its target through the key window alone.
class EditorFocusChain : public FocusChain {
public:
    WindowResponders key;
    WindowResponders keyWindowResponders() const override { return key; }
    WindowResponders mainWindowResponders() const override { return {}; }
};

// Answers the controller's questions from public fields that a test may set at any time, and
// counts or stores the calls that would otherwise reach the user or the document.
class EditorOwner : public ControllerOwner {
public:
    UndoManager undo;
    FakeFontConfigurer configurer;
    FakeLayout layout;
    FakeDrawingView pane;
    // Points at this object's own `pane`, so a copied owner would still refer to the pane of the
    // first one.
    std::vector<DrawingView*> panes {&pane};
    // Not owned. The fixture sets it once the editor exists and clears it before the editor is
    // destroyed.
    YX_textView* editor = nullptr;
    QString fileName;
    bool locked = false;
    bool edited = false;
    int changeCounts = 0;
    int beeps = 0;
    QStringList missingFiles; // the paths told as not found
    // One entry per request, holding a copy of the items passed. Nothing is laid out again; a test
    // that needs fresh rows calls the fixture's relayout().
    std::vector<std::vector<ControllerItem*>> relayouts;

    // The interface is const but hands out a mutable manager. The cast is well defined because the
    // fixture's owner is not itself a const object.
    UndoManager* undoManager() const override { return const_cast<UndoManager*>(&undo); }
    QString documentFileName() const override { return fileName; }
    bool isDocumentLocked() const override { return locked; }
    FieldEditor* textview() const override { return editor; }
    FontConfigurer* fontConfigurer() const override { return const_cast<FakeFontConfigurer*>(&configurer); }
    OutlineLayout* outlineLayout() const override
    {
        return layoutInUse ? layoutInUse : const_cast<FakeLayout*>(&layout);
    }
    OutlineLayout* layoutInUse = nullptr; // in place of the fake layout when set
    std::vector<DrawingView*> drawingBaseViews() const override { return panes; }
    // The first pane counts as focused; a test that empties `panes` gets null.
    DrawingView* focusedBaseView() const override { return panes.empty() ? nullptr : panes.front(); }
    void beep() override { ++beeps; }
    void runMissingFileAlert(const QString& path) override { missingFiles.append(path); }
    bool isDocumentEdited() const override { return edited; }
    void updateChangeCount() override
    {
        edited = true;
        ++changeCounts;
    }
    void recalculateOutlineLayoutWithItems(const std::vector<ControllerItem*>& items) override
    {
        relayouts.push_back(items);
    }
};

// Gives the editor its surrounding widgets and records what it asks of them. The three pointers
// are borrowed from the fixture, which sets them before the editor receives this host.
class EditorHost : public FieldEditorHost {
public:
    QWidget* paneWidget = nullptr;
    QScrollArea* noteArea = nullptr;
    YX_noteView* note = nullptr;
    QStringList openedDocuments;
    std::vector<std::pair<QString, ControllerItem*>> tagStrings;
    bool highlighted = false;

    QWidget* fieldEditorPane() const override { return paneWidget; }
    QScrollArea* notePaneScrollArea() const override { return noteArea; }
    YX_noteView* noteView() const override { return note; }
    void setNotePaneHighlighted(bool value) override { highlighted = value; }
    void openDocument(const QString& path) override { openedDocuments.append(path); }
    void setTagString(const QString& text, ControllerItem* item) override { tagStrings.emplace_back(text, item); }
};

// Items "a", "b", "c" (each text its name, each note column "n-<name>") under the root, displayed
// in that order; columns "_column_front" (leftmost), the outline column and "_column_note".
class EditorFixture {
public:
    EditorFixture()
        : document(std::make_unique<Document>())
        , recorder({QStringLiteral("addNewItem:"), QStringLiteral("indentItems:"), QStringLiteral("outdentItems:"),
              QStringLiteral("undo:"), QStringLiteral("redo:")})
    {
        // The columns belong to the document; the fake layout gets a pointer to the same object,
        // so both see one set of columns.
        Columns& columns = addTestColumns(*document);
        owner.layout.columns = &columns;
        document->setUndoManager(&owner.undo);
        root = make("root");
        // The root must be made and added first, because child() finds its parent by name and
        // "root" is the default.
        document->outline().setTopItem(root);
        document->outline().addItem(root, false, false);
        for (const char* name : {"a", "b", "c"})
            child(name);
        controller = std::make_unique<ControllerDocument>(document.get(), &owner);

        window.resize(700, 400);
        paneWidget = new QWidget(&window);
        // The upper half of the 700 by 400 window: 200 points, room for ten rows of 20. The
        // comment pane takes the lower half.
        paneWidget->setGeometry(0, 0, 700, 200);
        noteArea = new QScrollArea(&window);
        noteArea->setGeometry(0, 200, 700, 200);
        note = new YX_noteView;
        // The scroll area takes ownership of the note view, so `note` is a plain pointer that must
        // not be deleted separately.
        noteArea->setWidget(note);
        noteArea->setWidgetResizable(true);
        host.paneWidget = paneWidget;
        host.noteArea = noteArea;
        host.note = note;
        editor = std::make_unique<YX_textView>();
        editor->setDocument(controller.get(), &host);
        note->setDocument(controller.get(), editor.get());
        owner.editor = editor.get();
        window.show();

        // The structure commands belong to the window's document, the end of the key window's chain.
        chain.key.firstResponder = editor.get();
        chain.key.delegate = &recorder;
        // The dispatcher is shared by the whole process and keeps a pointer to this fixture's
        // chain, so the destructor has to take it out again. A second fixture alive at the same
        // time would replace this chain.
        ActionDispatcher::sharedDispatcher().setFocusChain(&chain);
        relayout();
    }
    // Undoes the wiring in an order that leaves no pointer to something already gone: dispatcher,
    // undo actions, owner's editor, then the editor before the controller it was given.
    ~EditorFixture()
    {
        ActionDispatcher::sharedDispatcher().setFocusChain(nullptr);
        // `owner` is the first member and so is destroyed last, after the items and the document.
        // Clearing here drops the registered actions while the objects they may refer to still
        // exist.
        owner.undo.removeAllActions();
        owner.editor = nullptr;
        editor.reset();
        controller.reset();
    }

    void placeColumns() { placeTestColumns(*document); }
    // Makes an item without placing it in the outline. `held` keeps it alive, which is what keeps
    // the raw pointers in `byName` valid; a repeated name takes over the map entry while the
    // earlier item stays held.
    ControllerItem* make(const std::string& name)
    {
        Ref<ControllerItem> item = ControllerItem::initWithDocument(document.get());
        held.push_back(item);
        byName[name] = item.get();
        item->setObjectDirectly(AttributedString::create(QString::fromStdString(name), font()), KeyValue, FieldText);
        item->setObjectDirectly(
            AttributedString::create(QStringLiteral("n-") + QString::fromStdString(name), font()), KeyValue,
            QStringLiteral("_column_note"));
        item->setObjectDirectly(true, QStringLiteral("expand"), FieldItem);
        return item.get();
    }
    // Appends the item as the parent's last child. An unknown parent name throws from at(). The
    // displayed items do not change until relayout() runs.
    ControllerItem* child(const std::string& name, const std::string& parentName = "root")
    {
        ControllerItem* parent = byName.at(parentName);
        ControllerItem* item = make(name);
        // A sibling is inserted below the last child to keep the order of the calls, so a, b, c
        // stay in that order; a parent without children needs the other call.
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item);
        else
            parent->insertChildItem(item);
        document->outline().addItem(item, false, true);
        return item;
    }
    // Gives the item a compiled "field-type" rule for the field.
    void setFieldType(const std::string& name, const QString& field, const QString& type, const Value& properties = {})
    {
        ControllerItem* item = byName.at(name);
        Ref<Dictionary> rule = Dictionary::create({{KeyValue, type}});
        if (!properties.isNil())
            rule->setObject(properties, QStringLiteral("properties"));
        // The rule goes into a copy of the item's dictionary, which is then handed back whole. The
        // cache entry is built anew for this one field, so it carries no rules set for other
        // fields.
        Ref<Dictionary> dictionary = item->itemRawDictionary()->mutableCopy();
        dictionary->setObject(Dictionary::create({{field, Dictionary::create({{QStringLiteral("field-type"), rule}})}}),
            QStringLiteral("style sheet array cache"));
        item->configureWithDictionary(dictionary);
    }
    static Ref<Dictionary> font(double size = 12)
    {
        return Dictionary::create({{FontAttributeName, Value(Font::fontWithName(QStringLiteral("DejaVu Sans"), size))}});
    }
    // Rebuilds the controller's own array in place, through the reference. The walk starts at the
    // root's first child, so the root itself is not listed, and an outline without children leaves
    // the array empty.
    void relayout()
    {
        std::vector<ControllerItem*>& displayed = controller->displayedItemsArray();
        displayed.clear();
        root->setShow(false);
        if (auto* first = static_cast<ControllerItem*>(root->child()))
            first->recursiveConstructDisplayedItemsArray(displayed, nullptr, nullptr, nullptr, nullptr, false);
    }

    // Each step as one user event, so that its undo registrations make one step.
    void event(const std::function<void()>& work, EventType type = EventType::KeyDown)
    {
        // The state is declared before the scope and so outlives it; the event ends when this
        // function returns.
        EventState state;
        state.type = type;
        UserEventScope scope(state);
        work();
    }
    // Opens the field within an event, then places the caret outside it. By default the caret
    // stands before the first character.
    void edit(const std::string& name, const QString& field, Range caret = {0, 0})
    {
        event([&] { controller->changeActiveTextTo(byName.at(name), field, false); });
        editor->setSelectedRangeWithoutScroll(caret);
    }
    // Each character is an event of its own. toLatin1() gives 0 for a character outside Latin-1,
    // so pass Latin-1 text here.
    void type(const QString& text)
    {
        for (QChar c : text)
            event([&] { QTest::keyClick(editor.get(), c.toLatin1()); });
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        event([&] { QTest::keyClick(editor.get(), key, modifiers); });
    }
    // Ends the editing through the controller, and does nothing when no item is being edited.
    void leave()
    {
        event([&] {
            if (ControllerItem* item = editor->editingItem())
                controller->setEditing(false, item->pointerDictionary());
        });
    }
    // A field without text reads as a null string, while an unknown item name throws.
    QString textOf(const std::string& name, const QString& field = FieldText) const
    {
        const Ref<AttributedString> text = byName.at(name)->attributedStringForIdentifier(field);
        return text ? text->string() : QString();
    }
    // Throws for an unknown name, where the map's own operator[] would insert a null pointer.
    ControllerItem* operator[](const std::string& name) const { return byName.at(name); }

    // The member order matters: `owner` and `host` come first so that they outlive the document,
    // controller and editor that hold pointers to them.
    EditorOwner owner;
    EditorHost host;
    std::unique_ptr<Document> document;
    ControllerItem* root = nullptr;
    std::unique_ptr<ControllerDocument> controller;
    QWidget window;
    QWidget* paneWidget = nullptr;
    QScrollArea* noteArea = nullptr;
    YX_noteView* note = nullptr;
    std::unique_ptr<YX_textView> editor;
    ActionRecorder recorder;
    EditorFocusChain chain;
    std::map<std::string, ControllerItem*> byName;
    std::vector<Ref<ControllerItem>> held;
};

} // namespace ziv::test
