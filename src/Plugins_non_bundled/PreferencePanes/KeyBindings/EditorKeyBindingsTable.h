// The editor actions as the key-binding views list them: groups {"title", "items"} of action
// names, in the order a user looks for them. Every action of the built-in editor set appears once.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

namespace ziv {

// Built from the built-in editor set: its actions placed in their groups, those no group names
// gathered at the end.
Ref<Array> editorKeyBindingsTable(const Ref<Dictionary>& builtInEditorSet);

} // namespace ziv
