// Fixtures of the copy, cut, delete and paste tests: a pasteboard in memory with the window's
// answers (the deletion alert, the outline library), the texts of items, and field selections.
#pragma once

#include "controller_fakes.h"

#include "controller/ClipboardServices.h"
#include "controller/CopyRecords.h"
#include "model/ModelDefaults.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/services/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

namespace ziv::test {

class FakeClipboard : public ClipboardServices {
public:
    mutable MemoryPasteboard board;
    bool answer = true;
    QStringList questions;
    int fronted = 0;
    Ref<Array> library = Array::create();
    std::vector<std::pair<Ref<Dictionary>, bool>> saved;
    int listUpdates = 0;
    QString chosenFile;

    Pasteboard* generalPasteboard() const override { return &board; }
    bool confirmDeletion(const QString& message, const QString&, const QString&) override
    {
        questions.append(message);
        return answer;
    }
    void orderWindowFront() override { ++fronted; }
    Ref<Array> outlineLibraryList() const override { return library; }
    void saveOutlineSnippet(const Ref<Dictionary>& snippet, bool toFile) override
    {
        saved.emplace_back(snippet, toFile);
    }
    void updateOutlineLibraryList() override { ++listUpdates; }
    QString chooseOutlineSnippetFile() override { return chosenFile; }
};

// A controller fixture with a clipboard of its own.
struct PasteboardFixture : ControllerFixture {
    PasteboardFixture() { owner.clipboard = &clipboard; }
    FakeClipboard clipboard;
    MemoryPasteboard& board() { return clipboard.board; }
};

// For the undo table, whose fixtures are made by the harness: one clipboard, emptied per case.
inline FakeClipboard& installSharedClipboard(ControllerFixture& f)
{
    static FakeClipboard shared;
    shared = FakeClipboard();
    f.owner.clipboard = &shared;
    return shared;
}

// User defaults with the given values for the life of the object.
class ScopedDefaults {
public:
    explicit ScopedDefaults(std::initializer_list<std::pair<const char*, Value>> values)
        : _defaults(_folder.filePath(QStringLiteral("defaults")))
    {
        Dictionary all;
        for (const auto& [key, value] : values)
            all.setObject(value, QString::fromLatin1(key));
        _defaults.registerDefaults(all);
        model_defaults::setUserDefaults(&_defaults);
    }
    ~ScopedDefaults() { model_defaults::setUserDefaults(nullptr); }

private:
    QTemporaryDir _folder;
    UserDefaults _defaults;
};

inline QString textOf(OutlineItem* item, const QString& field = FieldText)
{
    const Value value = item->objectForKeyDirectly(KeyValue, field);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

inline void setText(OutlineItem* item, const QString& field, const QString& text)
{
    item->setObjectDirectly(AttributedString::create(text), KeyValue, field);
}

// The children of an item as "text" lines, nested levels indented by two spaces.
inline QStringList treeOf(OutlineItem* parent, int depth = 0)
{
    QStringList lines;
    for (OutlineItem* child = parent->child(); child; child = child->lower()) {
        lines.append(QString(depth * 2, QLatin1Char(' ')) + textOf(child));
        lines.append(treeOf(child, depth + 1));
    }
    return lines;
}

// Selects fields of named items, as one step: {"a", "_field_text"}.
inline void selectFields(ControllerFixture& f, std::initializer_list<std::pair<const char*, QString>> fields)
{
    Ref<Array> selection = Array::create();
    for (const auto& [name, field] : fields)
        selection->addObject(f.pointer(name, field));
    f.controller->setSelectedObjectsWithUndo(selection);
}

inline void putCursor(ControllerFixture& f, const char* name, const QString& field = QString())
{
    f.controller->setCursoredItemPointer(f[name]->pointerDictionary(), false);
    if (!field.isNull())
        f.controller->setCursoredField(field);
}

// The item selected whole with the cursor on it: where a paste goes.
inline void selectAt(ControllerFixture& f, const char* name)
{
    selectFields(f, {{name, FieldItem}});
    putCursor(f, name);
}

// The item the text names, anywhere in the outline (the first found).
inline ControllerItem* itemWithText(ControllerFixture& f, const QString& text)
{
    for (OutlineItem* item : f.document->outline().items())
        if (textOf(item) == text)
            return static_cast<ControllerItem*>(item);
    return nullptr;
}

// Puts a route switch of the structure commands back on (the program's route) when the test that
// turned it off ends, whatever the test leaves.
class RouteSwitchRestored {
public:
    explicit RouteSwitchRestored(void (*set)(bool))
        : _set(set)
    {
    }
    RouteSwitchRestored(const RouteSwitchRestored&) = delete;
    RouteSwitchRestored& operator=(const RouteSwitchRestored&) = delete;
    ~RouteSwitchRestored() { _set(true); }

private:
    void (*_set)(bool);
};

} // namespace ziv::test
