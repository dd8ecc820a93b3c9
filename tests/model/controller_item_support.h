// Fixtures of the controller-item tests: an outline of named ControllerItems inside a model
// document, and the paste of copy arrays into a document as the editing controller does it.
#pragma once

#include "item_placement.h"

#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/StylesheetService.h"
#include "platform/text/AttributedString.h"
#include "toolbox/Utilities.h"

#include <map>
#include <memory>
#include <string>

namespace ziv::test {

// Builds outlines of items that tests address by name, supplies compiled stylesheets without the
// real engine, and pastes copied nodes. A name given to ControllerTree also becomes the item's
// text, which shapeOf reads back to describe a subtree as a string. Pasted items are kept alive by
// the same tree but get no name, so tests reach them through the links between items. The
// stylesheet engine is a program-wide service and works only while a CompiledEngine object lives.
class ControllerTree {
public:
    ControllerTree()
        : document(std::make_unique<Document>())
    {
        // The root has no owner to be placed under, so it is made the top item and added to the
        // outline directly.
        root = make("root");
        document->outline().setTopItem(root);
        document->outline().addItem(root, false, false);
    }
    ControllerItem* make(const std::string& name, const Ref<Dictionary>& dictionary = nullptr)
    {
        Ref<ControllerItem> item = ControllerItem::initWithDocument(document.get());
        if (dictionary)
            item->configureWithDictionary(dictionary);
        // The list owns the item and the map only points to it. Using a name twice redirects the
        // name, while the earlier item stays alive and in its place.
        held.push_back(item);
        byName[name] = item.get();
        // The text is set after the dictionary is applied, so the name replaces any text the
        // dictionary brought.
        item->setObject(AttributedString::create(QString::fromStdString(name)), KeyValue, FieldText);
        return item.get();
    }
    ControllerItem* child(const std::string& parentName, const std::string& name)
    {
        // An unknown parent name throws std::out_of_range from at() instead of adding an empty
        // entry to the map.
        return place(byName.at(parentName), make(name), false);
    }
    ControllerItem* attribute(const std::string& ownerName, const std::string& name)
    {
        return place(byName.at(ownerName), make(name), true);
    }
    ControllerItem* place(ControllerItem* owner, ControllerItem* item, bool asAttribute)
    {
        placeLast(document->outline(), owner, item, asAttribute);
        return item;
    }
    ControllerItem* operator[](const std::string& name) const { return byName.at(name); }
    Outline& outline() { return document->outline(); }

    // Declared first and so destroyed last: the references in held go while the document still
    // exists. Being on the heap, the document also keeps its address when a tree is returned by
    // value, and the items were made with that address.
    std::unique_ptr<Document> document;
    ControllerItem* root = nullptr;
    std::map<std::string, ControllerItem*> byName;
    std::vector<Ref<ControllerItem>> held;
};

// Stands in for the stylesheet engine: an item given a compiled stylesheet here has rules of its
// own for every level, and compiles to a fresh copy of what it was given; items below it compile
// to a copy of their nearest ruled ancestor's.
class CompiledEngine : public StylesheetService {
public:
    // The destructor installs null, not an engine that was there before, so only one of these
    // should live at a time.
    CompiledEngine() { install(this); }
    ~CompiledEngine() override { install(nullptr); }
    void give(StyledItem* item, const Ref<Dictionary>& compiled)
    {
        // Keyed by id and not by pointer, because compiling receives only a cascade of
        // dictionaries that carry ids.
        compiledFor[item->uniqueIdValue()] = compiled;
    }

    Ref<Dictionary> stylesheetsForItem(OutlineItem* item, const Ref<Dictionary>&, bool) override
    {
        if (!compiledFor.count(item->uniqueIdValue()))
            return {};
        Ref<Array> rules = Array::create(
            {Dictionary::create({{QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 999}})});
        return Dictionary::create({{FieldItem, Dictionary::create({{KeyStylesheet, rules}})}});
    }
    bool doesItemHaveStylesheets(OutlineItem* item, const Ref<Dictionary>&) override
    {
        return compiledFor.count(item->uniqueIdValue()) != 0;
    }
    void setStylesheets(const Ref<Dictionary>&, OutlineItem*) override { }
    Ref<Array> stylesheetDocumentsForNameInTagSet(const QString&, const Ref<Array>&) override { return {}; }
    void stylesheetsForTag(
        const QString&, const Ref<Array>&, Array&, const Ref<Array>&, int, std::uint64_t, int) override
    {
    }
    Ref<Dictionary> compiledStylesheetForItem(const Ref<Array>& cascade, int, bool, Columns*) override
    {
        if (cascade->isEmpty())
            return Dictionary::create();
        // The first entry of the cascade decides which item's stylesheet is used; the rest are
        // ignored. An id that was given nothing leads to an empty dictionary, not to null.
        const std::uint64_t id = cascade->firstObject().toDictionary()->objectForKey(PointerID).toUInt64();
        auto found = compiledFor.find(id);
        return found == compiledFor.end() ? Dictionary::create() : found->second->mutableCopy();
    }
    bool applyCompiledStylesheet(StyledItem*) override { return false; }

    std::map<std::uint64_t, Ref<Dictionary>> compiledFor;
};

// Pastes copy nodes as the last children of the parent: each node's data configures a new item
// of the parent's document, then the clone groups among the pasted items are rebuilt.
inline void pasteCopyNodes(ControllerTree& tree, const Ref<Array>& nodes, ControllerItem* parent)
{
    struct Pending {
        Ref<Array> nodes;
        ControllerItem* owner;
        bool asAttribute;
    };
    std::vector<Pending> pending {{nodes, parent, false}};
    ControllerItem* firstPasted = nullptr;
    while (!pending.empty()) {
        // Taken by value because the pushes below may move the vector's storage.
        Pending current = pending.back();
        pending.pop_back();
        for (const Value& nodeValue : *current.nodes) {
            Ref<Dictionary> node = nodeValue.toDictionary();
            Ref<Dictionary> data = MakePlistMutable(node->objectForKey(CopyNodeData)).toDictionary();
            // The cached stylesheets belong to the source item and must be gone before the data
            // configures the new one.
            data->removeObjectForKey(KeyStyleSheetArrayCache);
            Ref<ControllerItem> item = ControllerItem::initWithDocument(tree.document.get());
            item->configureWithDictionary(data);
            tree.held.push_back(item);
            tree.place(current.owner, item.get(), current.asAttribute);
            // The first array taken from the stack is the outermost, so this is the first
            // top-level copy, from which the clone steps below start.
            if (!firstPasted)
                firstPasted = item.get();
            // Attributes and children wait as separate entries, each with its new owner. The stack
            // changes which family is filled first, but not the order within one, since each array
            // is placed from front to back.
            if (Ref<Array> attributes = node->arrayForKey(CopyNodeAttributes))
                pending.push_back({attributes, item.get(), true});
            if (Ref<Array> children = node->arrayForKey(CopyNodeChild))
                pending.push_back({children, item.get(), false});
        }
    }
    // With no nodes there is no item to start the clone steps from.
    if (!firstPasted)
        return;
    Ref<Dictionary> previousIds = Dictionary::create();
    // The old ids have to be gathered before groups are rebuilt from them, and the links are made
    // only after both. Without any old ids the rebuilding is skipped.
    firstPasted->recursiveCollectCloneOriginalId(*previousIds, nullptr);
    if (!previousIds->isEmpty())
        firstPasted->reconstructClonesWithPreviousIds(*previousIds, nullptr);
    firstPasted->recursiveMakeCloneWithLevelFromItem(nullptr);
    firstPasted->reconstructCloneDatabeseWithLinks(true, nullptr);
}

// The texts of a subtree as "name(attributes)[children]", for comparing shapes.
inline std::string shapeOf(OutlineItem* item)
{
    auto text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    std::string shape = text ? text->string().toStdString() : "?";
    // An empty chain adds no brackets. An item a with attribute aa and children a1 and a2 gives
    // a(aa)[a1,a2]. Siblings are walked only here, so those of the item first asked about are left
    // out.
    auto chain = [&](OutlineItem* first, char open, char close) {
        if (!first)
            return;
        shape += open;
        for (OutlineItem* it = first; it; it = it->lower())
            shape += shapeOf(it) + (it->lower() ? "," : "");
        shape += close;
    };
    chain(item->attribute(), '(', ')');
    chain(item->child(), '[', ']');
    return shape;
}

} // namespace ziv::test
