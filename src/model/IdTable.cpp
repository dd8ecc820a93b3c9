/*
 * Marks a new table's slots free, in parallel pieces when large, and compares two tables slot by
 * slot.
 */
#include "model/IdTable.h"

#include "platform/services/ParallelWork.h"

#include <cstring>

namespace ziv {

namespace {

constexpr std::size_t kIdTableMarkingPieces = 16;

} // namespace

void IdTable::markFree(Slot* table, std::size_t count)
{
    if (!quickRoute() || count < quickRoute.least()) {
        std::fill(table, table + count, Slot());
        return;
    }
    runPiecesInParallel(kIdTableMarkingPieces, [table, count](std::size_t piece) {
        // Neighbouring pieces share a bound, so none overlap: of 100 slots, piece 0 takes 0 to 5,
        // piece 1 takes 6 to 11.
        const std::size_t first = count * piece / kIdTableMarkingPieces;
        const std::size_t last = count * (piece + 1) / kIdTableMarkingPieces;
        std::fill(table + first, table + last, Slot());
    });
}

bool operator==(const IdTable& a, const IdTable& b)
{
    // An erased slot keeps its old id, so tables with equal entries can still differ.
    return a._size == b._size && a._slots.size() == b._slots.size()
        && std::memcmp(a._slots.data(), b._slots.data(), a._slots.size() * sizeof(IdTable::Slot)) == 0;
}

} // namespace ziv
