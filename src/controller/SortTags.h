// The tag bits of the sort command (`sortItems`) beyond the order, type and automatic bits (1, 2
// and 4) its menus and pop-ups carry.
#pragma once

namespace ziv {

// The plain Sort: the document's order ("document.sort_descending") decides instead of bit 1.
inline constexpr int kSortInDocumentOrder = 8;

} // namespace ziv
