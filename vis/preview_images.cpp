#include "vis/preview_images.h"

namespace Vis {

void PreviewImageMap::request(uint32_t server) {
    QMutexLocker hold(&requestMutex);
    requests.push_back(server);
}

std::vector<uint32_t> PreviewImageMap::requested() {
    QMutexLocker hold(&requestMutex);
    return requests;
}

void PreviewImageMap::addRequested() {
    QMutexLocker hold_requests(&requestMutex);
    QMutexLocker hold_images(&imageMutex);
    for (uint32_t n : requests)
        if (n <= preview_max_server && !images.count(n)) images.emplace(n, PreviewImage{});
}

}  // namespace Vis
