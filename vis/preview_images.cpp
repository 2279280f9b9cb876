#include "vis/preview_images.h"

namespace Vis {

void PreviewImageMap::request(uint32_t server) {
    std::lock_guard hold(requestMutex);
    requests.push_back(server);
}

std::vector<uint32_t> PreviewImageMap::requested() {
    std::lock_guard hold(requestMutex);
    return requests;
}

void PreviewImageMap::addRequested() {
    std::lock_guard hold_requests(requestMutex);
    std::lock_guard hold_images(imageMutex);
    for (uint32_t n : requests)
        if (n <= preview_max_server && !images.count(n)) images.emplace(n, PreviewImage{});
}

}  // namespace Vis
