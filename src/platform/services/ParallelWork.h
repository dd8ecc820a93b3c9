// Independent pieces of one job spread over the machine's cores, the calling thread among them.
#pragma once

#include <cstddef>
#include <functional>

namespace ziv {

// Runs each(i) once for every i below count, on the calling thread and up to one helper thread
// per further core, and returns when all have run. Pieces are taken in order of i, so that
// putting the longest first lets the others fill the time it takes. Without threads to be had,
// the calling thread runs them all.
void runPiecesInParallel(std::size_t count, const std::function<void(std::size_t)>& each);

} // namespace ziv
