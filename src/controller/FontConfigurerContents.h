// What the font configurer holds while whole fields, items or column titles are selected: the
// texts of the selected text fields one after another, each followed by "\n", with each field's
// place recorded in the controller's selected text fields, so that the write-back finds it.
#pragma once

#include "platform/text/AttributedString.h"

namespace ziv {

class ControllerDocument;

struct FontConfigurerContents {
    Ref<AttributedString> text; // never null; "@" in the default attributes when nothing shows
    int countedFields = 0;
    bool fromColumnTitles = false;
};

// Empties and refills the controller's selected text fields ("text attributes range" in each
// entry whose text was placed) and answers the configurer's text.
FontConfigurerContents fillFontConfigurerContents(ControllerDocument& controller);

} // namespace ziv
