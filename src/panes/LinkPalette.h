// The connection bar: how many connections touch the item at the cursor and the list of their
// other ends, the access history (back, forward, list, clear), the connect buttons and Disconnect
// All. Its buttons take their states from the editing controller itself.
#pragma once

#include "panes/BarPalette.h"

namespace ziv {

class LinkPalette : public BarPalette {
public:
    explicit LinkPalette(DocumentWindow* document);

    // The list of the connection ends of the item at the cursor, at the list button.
    void popupConnectionList();
    // The access history, newest entries as they are stored, at the history button.
    void popupAccessHistoryList();

protected:
    void refresh() override;
};

} // namespace ziv
