// Fixtures of the outline cell tests: a host standing in for the outline view, an outline of
// items that carry cells, compiled stylesheets given directly, and the layout pass as the view
// controller runs it. Text is DejaVu Sans at fixed sizes, so measurements are the same everywhere.
#pragma once

#include "../model/item_placement.h"

#include "model/Columns.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "views/outline/OutlineCellHost.h"
#include "views/outline/OutlineCellItem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ziv::test {

inline Ref<Dictionary> fontAttributes(double size = 12, const QString& family = QStringLiteral("DejaVu Sans"))
{
    return Dictionary::create({{FontAttributeName, Value(Font::fontWithName(family, size))}});
}

inline Ref<AttributedString> text(const QString& string, double size = 12)
{
    return AttributedString::create(string, fontAttributes(size));
}

inline Ref<Dictionary> rule(const Value& value, int origin = 0)
{
    return Dictionary::create({{KeyValue, value}, {QStringLiteral("origin"), origin}});
}

// A compiled stylesheet with DejaVu fonts for text and comment, plus the given formats of
// "_field_item" and "_field_comment"; a numbering system other than 0 labels the item (2: "1.").
inline Ref<Dictionary> compiledStylesheet(const Ref<Dictionary>& itemFormats = nullptr,
    const Ref<Dictionary>& commentFormats = nullptr, double fontSize = 12, int numberingSystem = 0)
{
    auto font = Dictionary::create({{KeyValue, fontAttributes(fontSize)}});
    auto item = itemFormats ? itemFormats->mutableCopy() : Dictionary::create();
    auto textEntry = Dictionary::create({{QStringLiteral("font"), font}});
    auto comment = commentFormats ? commentFormats->mutableCopy() : Dictionary::create();
    comment->setObject(font, QStringLiteral("font"));
    auto label = Dictionary::create({{QStringLiteral("font"), font}});
    if (numberingSystem != 0)
        label->setObject(
            Dictionary::create({{KeyValue, numberingSystem}}), QStringLiteral("list-style-type"));
    return Dictionary::create(
        {{FieldItem, item}, {FieldText, textEntry}, {FieldComment, comment}, {FieldLabel, label}});
}

inline Ref<Dictionary> labelled()
{
    return compiledStylesheet(nullptr, nullptr, 12, 2);
}

// The default stylesheets' numbering: a handle in place of a list label.
inline Ref<Dictionary> handled()
{
    return compiledStylesheet(nullptr, nullptr, 12, -1000);
}

class FakeHost : public OutlineCellHost {
public:
    Ref<Dictionary> documentAttributes() const override { return attributes; }
    bool isOutlinerDocument() const override { return outliner; }
    Ref<Dictionary> printOptions() const override { return options; }
    bool hasConnections() const override { return connections; }
    Columns* columnManager() const override { return columns; }
    double frontColumnsWidth() const override { return front; }
    OutlineItem* editingItem() const override { return editing; }
    QString cursoredField() const override { return cursored; }
    double fieldEditorHeight() const override { return editorHeight; }
    OutlineItem* destItem() const override { return destination; }
    bool isItemHoisted(OutlineItem* item) const override { return item && item == hoisted; }
    Ref<Array> labelArray() const override { return labels ? labels : OutlineCellHost::labelArray(); }
    double minOffsetToOutline() const override { return minOffset; }
    bool shouldDrawHandlesAndStatusIndicators() const override { return hover; }
    QPointF onMousePoint() const override { return mouse; }
    OutlineCellController* controller() const override { return commands; }
    Value preference(const QString& key) const override
    {
        return preferences->containsKey(key) ? preferences->objectForKey(key)
                                             : OutlineCellHost::preference(key);
    }

    Ref<Dictionary> attributes = Dictionary::create();
    Ref<Dictionary> options;
    Ref<Array> labels;
    bool outliner = true;
    bool connections = false;
    Columns* columns = nullptr;
    double front = 0;
    OutlineItem* editing = nullptr;
    QString cursored;
    double editorHeight = 0;
    OutlineItem* destination = nullptr;
    OutlineItem* hoisted = nullptr;
    double minOffset = 0;
    bool hover = false;
    QPointF mouse;
    OutlineCellController* commands = nullptr;
    Ref<Dictionary> preferences = Dictionary::create();
};

// An item named by its text, with that compiled stylesheet (so that its fonts are known).
inline Ref<OutlineCellItem> makeCellItem(
    Document* document, OutlineCellHost* host, const std::string& name, const Ref<Dictionary>& stylesheet)
{
    Ref<OutlineCellItem> item = OutlineCellItem::initWithDocument(document, host);
    auto dictionary = item->itemRawDictionary()->mutableCopy();
    dictionary->setObject(Value(stylesheet), QStringLiteral("style sheet array cache"));
    item->configureWithDictionary(dictionary);
    item->setObject(text(QString::fromStdString(name)), KeyValue, FieldText);
    item->outlineCell()->updateStylesheetArrayCacheWithColumns();
    return item;
}

class CellTree {
public:
    explicit CellTree(const Ref<Dictionary>& rootStylesheet = compiledStylesheet())
        : document(std::make_unique<Document>())
    {
        root = make("root", rootStylesheet);
        document->outline().setTopItem(root);
        document->outline().addItem(root, false, false);
    }
    // An item with that compiled stylesheet (every item gets one, so fonts are known).
    OutlineCellItem* make(const std::string& name, const Ref<Dictionary>& stylesheet = compiledStylesheet())
    {
        Ref<OutlineCellItem> item = makeCellItem(document.get(), &host, name, stylesheet);
        held.push_back(item);
        byName[name] = item.get();
        return item.get();
    }
    OutlineCellItem* child(const std::string& parentName, const std::string& name,
        const Ref<Dictionary>& stylesheet = compiledStylesheet())
    {
        return place(byName.at(parentName), make(name, stylesheet), false);
    }
    OutlineCellItem* attribute(const std::string& ownerName, const std::string& name,
        const Ref<Dictionary>& stylesheet = compiledStylesheet())
    {
        return place(byName.at(ownerName), make(name, stylesheet), true);
    }
    OutlineCellItem* place(OutlineCellItem* owner, OutlineCellItem* item, bool asAttribute)
    {
        placeLast(document->outline(), owner, item, asAttribute);
        return item;
    }
    OutlineCellItem* operator[](const std::string& name) const { return byName.at(name); }
    OutlineViewItemCell* cell(const std::string& name) const { return byName.at(name)->outlineCell(); }

    // The items below the root in display order (every branch open).
    std::vector<OutlineCellItem*> displayed() const
    {
        std::vector<OutlineCellItem*> items;
        if (OutlineItem* first = root->child())
            first->walkFamilies(nullptr, true, [&](OutlineItem* item, bool) {
                items.push_back(static_cast<OutlineCellItem*>(item));
                return OutlineItem::WalkStep::Continue;
            });
        return items;
    }

    // The layout pass: checkbox and label widths, minimum offsets, then every row at the width,
    // stacked from y = 0, with line numbers threaded through.
    void layout(float width)
    {
        root->outlineCell()->recursiveUpdateCheckboxSizeWithItem(root);
        root->outlineCell()->recursiveUpdateLabelSizeWithNumber(0, QString(), root);
        root->outlineCell()->recursiveUpdateMinOffsetsToCalculateLayout(root);
        double y = 0;
        int line = 0;
        const std::vector<OutlineCellItem*> items = displayed();
        OutlineItem* top = items.empty() ? nullptr : items.front();
        for (OutlineCellItem* item : items) {
            OutlineViewItemCell* cell = item->outlineCell();
            const QSizeF size = cell->layoutOutlineCellWithWidth(width, nullptr, false, top, root);
            const double height = size.height() + cell->spaceBefore() + cell->spaceAfter();
            cell->setItemFrame(QRectF(0, y, width, height));
            line = cell->setLineNumberWith(line);
            y += height;
        }
    }

    FakeHost host;
    std::unique_ptr<Document> document;
    OutlineCellItem* root = nullptr;
    std::map<std::string, OutlineCellItem*> byName;
    std::vector<Ref<OutlineCellItem>> held;
};

} // namespace ziv::test
