// The generic undo round trip of controller commands: a snapshot of the document (tree shape,
// every item's field dictionaries deep, document attributes, column set) before and after a
// command run as one user event; undo must give back the first, redo the second, and the
// register must hold nothing that is not in the tree.
//
// Commands join the table from any test file of this folder:
//
//     ZIV_UNDO_CASES(myGroup)
//     {
//         return {
//             {"name", [](ControllerFixture& f) { /* build */ }, [](ControllerFixture& f) { /* run */ }},
//         };
//     }
#pragma once

#include "controller_fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ziv::test {

struct UndoCase {
    std::string name;
    // Builds the outline and state the command needs (not part of the undo step).
    std::function<void(ControllerFixture&)> setup;
    // The command, run as one user event.
    std::function<void(ControllerFixture&)> command;
};

// Everything the round trip compares.
struct DocumentSnapshot {
    std::string shape; // the tree: ids by nesting, attribute items marked
    Ref<Dictionary> items; // id -> deep copy of the item dictionary (selection marks numbered)
    Ref<Dictionary> attributes;
    Ref<Dictionary> columns;
    Ref<Array> visibleColumns;

    static DocumentSnapshot of(ControllerFixture& fixture);
    // Empty when equal, else what differs.
    std::string differenceFrom(const DocumentSnapshot& other) const;
};

// Items the register holds that the tree does not reach from its top item, by id.
std::vector<std::uint64_t> registeredItemsOutsideTree(Outline& outline);

std::vector<UndoCase>& undoCaseRegistry();

struct UndoCaseRegistration {
    explicit UndoCaseRegistration(std::vector<UndoCase> cases)
    {
        auto& registry = undoCaseRegistry();
        registry.insert(registry.end(), cases.begin(), cases.end());
    }
};

#define ZIV_UNDO_CASES(group)                                                                                  \
    static std::vector<::ziv::test::UndoCase> zivUndoCases_##group();                                         \
    static const ::ziv::test::UndoCaseRegistration zivUndoCaseRegistration_##group(zivUndoCases_##group());   \
    static std::vector<::ziv::test::UndoCase> zivUndoCases_##group()

// A changeable styled text of the UTF-8 string.
inline Ref<AttributedString> text(const char* string)
{
    return AttributedString::create(QString::fromUtf8(string))->mutableCopy();
}

} // namespace ziv::test
