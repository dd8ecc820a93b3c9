// What the font configurer holds while whole fields, items or column titles are selected: the
// texts of the selected text fields one after another, each followed by "\n", with each field's
// place recorded in the controller's selected text fields, so that the write-back finds it.
#pragma once

#include "platform/text/AttributedString.h"
#include "toolbox/RouteSwitch.h"

#include <functional>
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

// The fields a refill would place, one after another in its order, as long as `visit` answers
// true; the controller's selected text fields are left as they are. True when any was visited.
// A menu's state is mostly decided by the first field or the first that carries something: walking
// on from there, and making an entry for each of 100,000 selected fields to place them, cost every
// validation of the Format menu as much as a refill.
// With `storedForm`, each text is given as it is stored, its saved fonts and tables not restored
// (as reading it would): for a visitor that reads no font and no paragraph style, where the two
// forms agree. A state no field decides reads every field, and restoring was most of a read.
bool visitPlacedFieldTexts(ControllerDocument& controller, const std::function<bool(const PlacedFieldText&)>& visit,
    bool storedForm = false);

// The text state queries' whole fields: the fields `visit` is given are those the commands would
// change in place (wholeSelectedFieldTexts), true when there are any. `inPlace` is the
// controller's switch for that route; `storedForm` as above.
bool visitWholeSelectedFieldTexts(ControllerDocument& controller, bool inPlace,
    const std::function<bool(const PlacedFieldText&)>& visit, bool storedForm = false);

namespace placed_field_walk {

// Whether the text state queries walk the placed fields and stop where the answer is decided (the
// program's route) or refill the configurer's places and read them all (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;

} // namespace placed_field_walk

} // namespace ziv
