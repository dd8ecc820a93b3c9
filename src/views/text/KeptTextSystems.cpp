/*
 * Keeps text systems in a list ordered by last use, with a map from string identity to list
 * position.
 */
#include "views/text/KeptTextSystems.h"

namespace ziv {

KeptTextSystems& KeptTextSystems::shared()
{
    static KeptTextSystems kept;
    return kept;
}

TextSystem* KeptTextSystems::systemFor(const AttributedString& string)
{
    if (!route())
        return nullptr;
    if (const auto found = _byIdentity.find(string.identity()); found != _byIdentity.end()) {
        // Splicing moves the node without invalidating iterators, so the map stays correct.
        _entries.splice(_entries.begin(), _entries, found->second);
        return _entries.front().system.get();
    }
    if (_entries.size() < Capacity) {
        _entries.push_front({string.identity(), std::make_unique<TextSystem>()});
        _entries.front().system->setKeepsShapedLines(true);
    } else {
        _entries.splice(_entries.begin(), _entries, std::prev(_entries.end()));
        // The old identity must leave the map before it is overwritten, or its string would find
        // this system.
        _byIdentity.erase(_entries.front().identity);
        _entries.front().identity = string.identity();
        _entries.front().system->clear();
    }
    _byIdentity.emplace(string.identity(), _entries.begin());
    return _entries.front().system.get();
}

} // namespace ziv
