// The text systems of the last short texts measured or drawn on screen, kept laid out: laying a
// text in and shaping it is most of measuring or drawing a row, and a pane scrolled, repainted
// for the selection, or drawn after its rows were measured meets the same texts again.
#pragma once

#include "toolbox/RouteSwitch.h"
#include "views/text/TextSystem.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace ziv {

// Texts longer than this keep a text system of their own per item field where they are drawn,
// and are never kept among the shared ones.
inline constexpr qsizetype BigTextThreshold = 2500;

class KeptTextSystems {
public:
    // How many texts are kept: a few panes full of rows, each with its text, columns and comment.
    static constexpr std::size_t Capacity = 512;

    // The main thread's, shared by the screen's drawer and measurer.
    static KeptTextSystems& shared();

    // On (the default), the system that last held the string, or the least recently used one,
    // to be given the string by the caller; off, null (the caller lays the text into its own).
    TextSystem* systemFor(const AttributedString& string);

    static inline RouteSwitch route;

private:
    // Most recent first, found by the strings' identities. A string's identity is never reused,
    // so an entry can only be stale by an edit in place, which the system sees by the string's
    // change count when it is given the string again.
    struct Entry {
        std::uint64_t identity;
        std::unique_ptr<TextSystem> system;
    };
    std::list<Entry> _entries;
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> _byIdentity;
};

} // namespace ziv
