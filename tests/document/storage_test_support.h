// Shared fixtures of the storage tests: a scripted password prompt, documents of numbered items
// and a view of a document's texts to compare after a round trip.
#pragma once

#include "document/OutlinerDocument.h"
#include "document/PasswordPanelController.h"
#include "model/ModelKeys.h"
#include "model/OutlineItem.h"
#include "toolbox/AdvancedLog.h"

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <map>

namespace ziv::test {

class LogLines {
public:
    LogLines()
    {
        AdvancedLog::setSink([this](const QString& line) { lines.append(line); });
    }
    ~LogLines() { AdvancedLog::setSink({}); }
    bool contains(const QString& text) const
    {
        for (const QString& line : lines)
            if (line.contains(text))
                return true;
        return false;
    }
    QStringList lines;
};

// Answers the panels from a script: each open answer in turn (a null string = Cancel).
class ScriptedPrompt : public PasswordPrompt {
public:
    std::deque<QString> openAnswers;
    std::optional<SaveEntries> saveAnswer;
    int openAsked = 0;
    int saveAsked = 0;
    int beeps = 0;
    std::optional<QString> runOpenPasswordPanel(const QString&) override
    {
        ++openAsked;
        if (openAnswers.empty())
            return std::nullopt;
        const QString answer = openAnswers.front();
        openAnswers.pop_front();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
    std::optional<SaveEntries> runSavePasswordSheet() override
    {
        ++saveAsked;
        return saveAnswer;
    }
    void beep() override { ++beeps; }
};

inline void setText(OutlineItem* item, const QString& text)
{
    item->setObject(Value(text), KeyValue, FieldText);
}

// A typed text is stored styled, a written one plain: both read as their characters.
inline QString textOf(OutlineItem* item)
{
    const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

// A top item with `count` children named "item <n>", nothing left marked modified.
inline std::vector<OutlineItem*> fillDocument(OutlinerDocument& owner, int count)
{
    Document& document = owner.document();
    Outline& outline = document.outline();
    Ref<OutlineItem> top = document.newItem();
    top->configureWithDictionary(nullptr);
    setText(top.get(), QStringLiteral("top"));
    outline.addItem(top.get(), false, true);
    outline.setTopItem(top.get());
    std::vector<OutlineItem*> items;
    OutlineItem* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        setText(item.get(), QStringLiteral("item %1").arg(i));
        if (last)
            last->insertLowerItem(item.get());
        else
            top->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        last = item.get();
        items.push_back(item.get());
    }
    outline.reconstructSerializedItemsIDs();
    outline.clearModifiedItemsList();
    return items;
}

// Below `parent`, `levels` items "level 1" ... each the only child of the one before; nothing
// left marked modified. Answers them, top down.
inline std::vector<OutlineItem*> appendChain(OutlinerDocument& owner, OutlineItem* parent, int levels)
{
    Document& document = owner.document();
    Outline& outline = document.outline();
    std::vector<OutlineItem*> chain;
    for (int level = 1; level <= levels; ++level) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        setText(item.get(), QStringLiteral("level %1").arg(level));
        outline.addItem(item.get(), false, true);
        parent->insertChildItem(item.get());
        parent = item.get();
        chain.push_back(item.get());
    }
    outline.reconstructSerializedItemsIDs();
    outline.clearModifiedItemsList();
    return chain;
}

// id -> text of every item in outline order.
inline std::map<std::uint64_t, QString> textsOf(OutlinerDocument& owner)
{
    std::map<std::uint64_t, QString> texts;
    for (OutlineItem* item : owner.document().outline().items())
        texts[item->uniqueIdValue()] = textOf(item);
    return texts;
}

inline QStringList packageEntries(const QString& path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace ziv::test
