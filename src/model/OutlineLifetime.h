// Switches of the item registers that the window's making and the program's end set, kept out of
// the register's header, which most of the program includes.
#pragma once

namespace ziv {

// While one lives on a thread, stores on that thread record no item as modified for the next incremental
// save: the window measuring every item's label at opening stores what no save needs to write.
class ModificationRecordingPause {
public:
    ModificationRecordingPause();
    ~ModificationRecordingPause();
    ModificationRecordingPause(const ModificationRecordingPause&) = delete;
    ModificationRecordingPause& operator=(const ModificationRecordingPause&) = delete;
};
bool isRecordingModifiedItems();

// Set once the program quits with its documents saved: a register then leaves its items to the
// system, which takes a million of them back at once where freeing them one by one holds up the
// quit.
void setProcessIsEnding(bool ending);
bool isProcessEnding();

// Whether an item registered with notice notes its id among those its register knows to be in
// the modified items list (as it does), or leaves that to its first change; tests compare the two.
void setModifiedIdsNotedOnAdding(bool noted);

// Whether items registered while the ordered lists wait to be rebuilt from the tree are noted to
// be spliced in (the rebuild drops the notes) or left to the rebuild (as they are); tests compare
// the two.
void setPendingNotedWhileListsAreStale(bool noted);

} // namespace ziv
