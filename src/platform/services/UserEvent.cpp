#include "platform/services/UserEvent.h"

#include <utility>
#include <vector>

namespace ziv {

namespace {
// Main thread only, like every event.
EventState gCurrent;
int gDepth = 0;
struct EndWork {
    const void* owner;
    std::function<void()> work;
};
std::vector<EndWork> gEndWork;
} // namespace

const EventState& CurrentEvent::state()
{
    return gCurrent;
}

void CurrentEvent::set(const EventState& state)
{
    gCurrent = state;
}

UserEventScope::UserEventScope(const EventState& state)
    : _previous(gCurrent)
{
    gCurrent = state;
    ++gDepth;
}

UserEventScope::~UserEventScope()
{
    gCurrent = _previous;
    if (--gDepth > 0)
        return;
    gDepth = 0;
    // Work added while running is for this same end: take it in rounds until none is left.
    while (!gEndWork.empty()) {
        std::vector<EndWork> work = std::exchange(gEndWork, {});
        for (EndWork& entry : work)
            if (entry.work)
                entry.work();
    }
}

int UserEventScope::depth()
{
    return gDepth;
}

void UserEventScope::whenOutermostEnds(const void* owner, std::function<void()> work)
{
    if (!work)
        return;
    if (gDepth == 0) {
        work();
        return;
    }
    gEndWork.push_back(EndWork {owner, std::move(work)});
}

void UserEventScope::cancelEndWork(const void* owner)
{
    std::erase_if(gEndWork, [owner](const EndWork& entry) { return entry.owner == owner; });
}

} // namespace ziv
