// A reader's hold on the parts of an archive's root dictionary, for a caller that takes the
// entries part by part: joining a million entries into one block made the whole dictionary stand
// twice (the parts and the joined block) at the opening's peak.
#pragma once

#include "platform/values/Dictionary.h"

#include <vector>

namespace ziv {

// While one lives, an archive read on this thread whose root is a dictionary stored in parts
// answers an empty dictionary (of the root's mutability) and leaves the parts here, in order, each
// of the root's mutability; nested dictionaries in parts are joined as usual. A failed read leaves
// nothing. Not nested: one at a time on a thread.
class KeptRootDictionaryParts {
public:
    KeptRootDictionaryParts();
    ~KeptRootDictionaryParts();
    KeptRootDictionaryParts(const KeptRootDictionaryParts&) = delete;
    KeptRootDictionaryParts& operator=(const KeptRootDictionaryParts&) = delete;

    std::vector<Ref<Dictionary>> take() { return std::move(_parts); }

private:
    friend class ArchiveReader;
    std::vector<Ref<Dictionary>> _parts;
};

// The parts' entries moved behind those of `whole` (in order, emptying each part), as reading
// the archive would have joined them: a key given again keeps its first place and takes the
// later value.
void joinDictionaryParts(Dictionary& whole, std::vector<Ref<Dictionary>>& parts);

} // namespace ziv
