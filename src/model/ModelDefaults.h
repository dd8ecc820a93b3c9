// The preferences the items read, through a snapshot of the user defaults, with the values they
// have until the user changes them. The application's preferences object takes this over when it
// exists; until then the model registers what it reads itself.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

namespace ziv {

class UserDefaults;

namespace model_defaults {

// Registers the defaults the model reads (once per defaults object).
void registerModelDefaults(UserDefaults& defaults);
// The defaults object read: the standard one unless a test gave another (null restores it).
UserDefaults& userDefaults();
void setUserDefaults(UserDefaults* defaults);

// The folder of auto-save copies and of the backups of untitled documents of every kind:
// "global.autoSaveLocationPath" when "global.autoSaveLocation" is 2 and that path is an existing
// writable folder, otherwise the library's "Auto Save" folder (made when missing). Empty when no
// folder can be had: then nothing is written.
// The snapshot read is the given one, or the model's.
QString pathForAutoSave(const Ref<Dictionary>& snapshot = {});

// All user defaults as one dictionary, rebuilt after any change (`copiedDefaults`).
Ref<Dictionary> copiedDefaults();
// The colour labels a user starts with, in the form of "global.label": eight named, then 24
// options; each name word passed through `localize` when given.
Ref<Array> defaultColorLabels(QString (*localize)(const char* word) = nullptr);
// The colour labels in order: {"color": colour, "label": name}, from "global.label".
Ref<Array> labelArray();
// The default text attributes from "global.defaultFont"; the system font of 12 points when the
// preference cannot be read. Shared: callers copy it before changing anything.
Ref<Dictionary> defaultFontDict();

} // namespace model_defaults
} // namespace ziv
