// The organize bar: the structure commands (add, split, move, indent, join, group, clone, delete,
// promote, demote), selection, sorting, swapping fields, adding columns and the outline library.
#pragma once

#include "panes/BarPalette.h"

namespace ziv {

class OrganizePalette : public BarPalette {
public:
    explicit OrganizePalette(DocumentWindow* document);

    // "ZiV flags changed": Option held turns the unclone button into "Unclone All".
    void flagsChangedWithModifiers(Qt::KeyboardModifiers modifiers);

protected:
    void refresh() override;

private:
    void doInitialization();
};

} // namespace ziv
