#pragma once

#include "toolbox/RouteSwitch.h"
#include "toolbox/ThreadScope.h"

#include <QString>

namespace ziv {
class OutlineViewItemCell;
}

namespace ziv::label_refresh {

// Whether changed rows are labelled again by the program's route (a label is read again only
// where its labelling set it, a row without children is labelled without a walk) or by the
// plain one the tests compare it with.
inline RouteSwitch quickRoute;

// Whether a row without children whose cell is made while changed rows are labelled, and whose
// label will be a handle, takes the handle's frame and leaves the handle to be made when the row
// is laid out or its label read (the program's route), or has it made at once (the plain one
// the tests compare it with).
inline RouteSwitch dueHandlesRoute;

// Whether the rows labelled together after a change of the outline's structure (a paste, its
// redo, an undone deletion) read the margins, font sizes and list rules of their compiled
// stylesheets once for all the rows holding each (the program's route), or each row from its own
// item (the plain one the tests compare it with).
inline RouteSwitch sharedMarginsRoute;

// Whether a row spliced in from a family left out of the opening walk leaves the minima of its
// own families to be gathered when first read, where their members lie right of it (the
// program's route), or lays out a stand-in for each member at once (the plain one the tests
// compare it with).
inline RouteSwitch leftOutMinimaRoute;

// While one lives (an expansion splicing in rows never shown), a row whose cell is made and whose
// label will be a handle takes the handle's frame and leaves the handle to be made when the row
// is laid out or its label read, collapsed children or none, as its family's labelling does:
// expanding a family of 367,106 rows never shown made and stored every handle, where only the
// rows that come on screen draw theirs.
class HandlesLeftDue : public ThreadScope<HandlesLeftDue, HandlesLeftDue> {
public:
    HandlesLeftDue()
        : ThreadScope(this)
    {
    }
};

// While one lives, a row whose cell was made in it, and labelled as it was made, is not labelled
// a second time by the quick route with the same number and prefix, so long as no label was made
// or put aside after it: the row's label is the one that labelling gives. A restored row's cell
// is made on demand by the walk that then labels it.
class MadeLabelKept : public ThreadScope<MadeLabelKept, MadeLabelKept> {
public:
    MadeLabelKept()
        : ThreadScope(this)
    {
    }

    // Called by the cells: a cell labelled as it was made, and any other labelling, which
    // forgets it.
    static void noteMadeLabel(const OutlineViewItemCell* cell, int number, const QString& prefix);
    static void forget();
    // Whether the cell's label is the one labelling it with the number and prefix would make.
    static bool holds(const OutlineViewItemCell* cell, int number, const QString& prefix);

private:
    const OutlineViewItemCell* _cell = nullptr;
    int _number = 0;
    QString _prefix;
};

} // namespace ziv::label_refresh
