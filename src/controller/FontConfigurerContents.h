// What the font configurer holds while whole fields, items or column titles are selected: the
// texts of the selected text fields one after another, each followed by "\n", with each field's
// place recorded in the controller's selected text fields, so that the write-back finds it.
#pragma once

#include "platform/text/AttributedString.h"

#include <vector>

namespace ziv {

class ControllerDocument;

class ControllerItem;

// One selected field whose text has a place in the configurer's text.
struct PlacedFieldText {
    ControllerItem* item = nullptr;
    QString field;
    Ref<AttributedString> text; // the item's own stored text, not a copy
};

struct FontConfigurerContents {
    Ref<AttributedString> text; // never null when made; "@" in the default attributes when nothing shows
    int countedFields = 0;
    bool fromColumnTitles = false;
    // The fields placed, in the order of the text (none for column titles).
    std::vector<PlacedFieldText> placed;
};

// Empties and refills the controller's selected text fields ("text attributes range" in each
// entry whose text was placed) and answers the configurer's text. Without `makeText` the places
// are the same but the text is left null: a command that acts on whole fields changes their own
// texts and needs no joined copy of them all.
FontConfigurerContents fillFontConfigurerContents(ControllerDocument& controller, bool makeText = true);

} // namespace ziv
