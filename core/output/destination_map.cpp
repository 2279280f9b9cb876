/*
 * Looks a multicast group up in a fixed table of 16 routes, where group 0 marks a free entry, and
 * falls back to the group itself.
 */
#include "core/output/destination_map.h"

namespace {

struct GroupRoute {
    uint32_t group;
    uint32_t target;
    uint16_t port;
};

constexpr int route_capacity = 16;
GroupRoute routes[route_capacity];

}  // namespace

void set_group_destination(uint32_t group, uint32_t target, uint16_t port) {
    GroupRoute* free_entry = nullptr;
    for (GroupRoute& r : routes) {
        if (r.group == group && group != 0) {
            r = target == 0 ? GroupRoute{} : GroupRoute{group, target, port};
            return;
        }
        if (r.group == 0 && !free_entry) free_entry = &r;
    }
    // For a group with no entry yet. With all 16 entries taken the route is dropped and nothing is
    // reported.
    if (group != 0 && target != 0 && free_entry) *free_entry = GroupRoute{group, target, port};
}

void clear_group_destinations() {
    for (GroupRoute& r : routes) r = GroupRoute{};
}

GroupDestination group_destination(uint32_t group, uint16_t port) {
    for (const GroupRoute& r : routes)
        if (r.group == group && r.group != 0) return GroupDestination{r.target, r.port != 0 ? r.port : port};
    return GroupDestination{group, port};
}
