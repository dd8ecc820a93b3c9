// Copies what a compiled stylesheet decides into the item itself: the keys other parts read from
// the field dictionaries (backgrounds, borders, colour labels, page breaks, named styles), the
// item flags (checkbox, bookmark, filtered, no children), the list labelling, and the stored
// texts restyled by the change of their text rules.
#pragma once

#include "toolbox/RouteSwitch.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

namespace ziv {

class Dictionary;
class StyledItem;

// After a rebuild of the item's whole compiled stylesheet: applies every field and format of it
// and clears what the previous compiled stylesheet had and this one lacks. True when the item's
// filtered flag changed. Nothing happens (false) for a null item or an empty compiled stylesheet.
bool applyCompiledStylesheet(StyledItem* item);

// The same for the fields named alone, as if the item's looks had followed no rules of theirs
// before: for rules given to fields that had none, without touching the item's other fields.
bool applyCompiledStylesheetFields(StyledItem* item, const QStringList& fields);

// The same for an item whose stored looks follow its previous compiled stylesheet (as every
// item's do once applied): only the formats whose rule differs from the previous one are applied,
// or disappear; an item whose compiled stylesheet did not change costs one comparison. Without a
// previous compiled stylesheet, everything is applied.
// Items that share their compiled stylesheets (most do) share what differs in them: a cache
// given to every call of one pass compares each pair of compiled stylesheets once. It holds the
// stylesheets it met; they must not be changed in place while it lives.
class ChangedFormatsCache {
public:
    ChangedFormatsCache();
    ~ChangedFormatsCache();
    ChangedFormatsCache(const ChangedFormatsCache&) = delete;
    ChangedFormatsCache& operator=(const ChangedFormatsCache&) = delete;
    struct Plan;
    // For a pass that restores the filtered flags from a record of them taken with the same
    // items and rules: a filter rule that answers without the clock is not asked again, nor any
    // filter rule where the pass that made the record found every answer without the time.
    void keepRecordedFilteredFlags(bool answeredWithoutTime = false)
    {
        _filteredFlagsRecorded = true;
        _recordAnsweredWithoutTime = answeredWithoutTime;
    }
    // Whether every filter rule this cache applied gave every answer without reading the time (a
    // test of stored dates against a date does not): the flags it set hold at any later time.
    bool filtersAnsweredWithoutTime() const;

private:
    bool _filteredFlagsRecorded = false;
    bool _recordAnsweredWithoutTime = false;
    // An item was styled whole, its filter asked without a program that tells the time read.
    bool _styledWhole = false;
    friend bool applyChangedFormats(StyledItem* item, ChangedFormatsCache* cache);
    std::map<std::pair<const Dictionary*, const Dictionary*>, Plan> _plans;
};

bool applyChangedFormats(StyledItem* item, ChangedFormatsCache* cache = nullptr);

// What the caller of applyStylesheetForFormat must redo: with either flag set, the layout of the
// item; with filteredChanged also the list of displayed items.
struct FormatApplication {
    bool filteredChanged = false;
    bool needsLayout = false;
};

// What applyStylesheetForFormat reads of an item's compiled stylesheet for one field and format,
// kept for the next item of a pass that holds the same one: the many items one rule was given to
// mostly share it, and reading it again for each cost a part of the change. It holds the
// stylesheet it met last; that must not be changed in place while it lives.
class FormatRuleLookups {
public:
    FormatRuleLookups();
    ~FormatRuleLookups();
    FormatRuleLookups(const FormatRuleLookups&) = delete;
    FormatRuleLookups& operator=(const FormatRuleLookups&) = delete;
    struct Read;

private:
    friend FormatApplication applyStylesheetForFormat(
        StyledItem* item, const QString& field, const QString& format, FormatRuleLookups* lookups);
    std::unique_ptr<Read> _last;
};

// After one rule of one field changed: applies that format with the rule the field's compiled
// map now holds for it, or as absent when there is none. `lookups`, given to every call of one
// pass, reads a compiled stylesheet shared by a run of items once.
FormatApplication applyStylesheetForFormat(
    StyledItem* item, const QString& field, const QString& format, FormatRuleLookups* lookups = nullptr);

namespace format_lookups {

// Whether applyStylesheetForFormat takes what it read for the item before when the item holds the
// same compiled stylesheet (the program's route) or reads it for each item (the plain route the
// tests compare it with).
inline RouteSwitch quickRoute;

} // namespace format_lookups

namespace box_entries {

// Whether a box (background or border) applied again replaces the field's entry where it stands
// (the program's route) or takes it off and adds it last (the plain route the tests compare it
// with). Only the order of the field's entries differs.
inline RouteSwitch quickRoute;

} // namespace box_entries

} // namespace ziv
