// The commands of a document window's menu bar: each entry's title, action, tag, the key it has
// where the key bindings leave it none, and the submenus the window fills when they open. The
// menu bar is built from this table and the command walk test reads it, so a command without a
// handler shows up there; the toolbar's items come from the toolbar catalogue.
#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

namespace ziv {

struct WindowMenuEntry {
    const char* title; // null: a separator
    const char* action; // null with a title: a submenu the window fills as it opens (`submenu`)
    int tag = 0;
    // The desktop's key for the command where no binding set gives one.
    QKeySequence::StandardKey key = QKeySequence::UnknownKey;
    const char* submenu = nullptr; // the object name of a submenu filled on opening
};

struct WindowMenuDefinition {
    const char* title;
    std::vector<WindowMenuEntry> entries;
};

// Every menu of a document window's menu bar in order.
const std::vector<WindowMenuDefinition>& windowMenuDefinitions();

// The submenus filled as they open, each with the action of its entries.
struct FilledSubmenu {
    const char* name;
    const char* action;
};
const std::vector<FilledSubmenu>& windowFilledSubmenus();

// The labeling styles the Labeling menus offer, each with the tag `setNumberingStyle:` takes.
struct NumberingStyleEntry {
    const char* title;
    int style;
};
const std::vector<NumberingStyleEntry>& numberingStyleEntries();

// The field types the Field Type menus offer, in the order of the tags `changeFieldType:` takes.
const std::vector<const char*>& fieldTypeTitles();

// Commands the catalogues name whose work belongs to a part of the program not built yet, each
// with why; validation keeps them disabled.
struct AwaitingCommand {
    const char* action;
    const char* reason;
};
const std::vector<AwaitingCommand>& commandsAwaitingTheirParts();
bool isCommandAwaitingItsPart(const QString& action);

} // namespace ziv
