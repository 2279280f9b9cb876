#include "core/engine/pixel_map_pictures.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"

namespace engine {
namespace {

struct Handed {
    uint32_t index;
    std::unique_ptr<PixelPicture> picture;   // null: could not be had
};

std::mutex queue_mutex;
std::vector<Handed> handed;                               // preparation -> engine
std::vector<std::unique_ptr<PixelPicture>> retired;       // engine -> preparation, to free

// Engine thread only.
std::unordered_map<uint32_t, std::unique_ptr<PixelPicture>> pictures;
struct Asked {
    uint32_t tick;       // + 1
    uint32_t media_id;   // another media item at the index is asked for at once
};
std::unordered_map<uint32_t, Asked> asked_at;            // index -> the last load request

// Bumped when the show's pictures are to be forgotten; the engine's pass compares its own copy.
std::atomic<uint32_t> show_pictures_generation{0};
uint32_t pictures_generation = 0;   // engine thread

void retire(std::unique_ptr<PixelPicture> p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(queue_mutex);
    retired.push_back(std::move(p));
}

}  // namespace

const PixelPicture* pixel_picture(uint32_t index) {
    auto it = pictures.find(index);
    return it == pictures.end() ? nullptr : it->second.get();
}

bool request_pixel_picture(uint32_t index, uint32_t media_id, uint16_t mode, uint32_t first_frame, uint16_t half) {
    const uint32_t now = engine_tick.load(std::memory_order_relaxed);
    if (mode == picture_load) {
        auto it = asked_at.find(index);
        if (it != asked_at.end() && it->second.media_id == media_id && now + 1 - it->second.tick < picture_retry_ticks)
            return false;
        asked_at[index] = Asked{now + 1, media_id};
    }
    EngineCommand ev;
    ev.type = ev_picture_request;
    ev.tick = now;
    ev.args[0] = index;
    ev.args[1] = media_id;
    ev.args[2] = mode;
    ev.args[3] = first_frame;
    ev.args[4] = half;
    return post_engine_event(ev) != 0;
}

void drop_pixel_picture(uint32_t index) {
    auto it = pictures.find(index);
    if (it == pictures.end()) return;
    retire(std::move(it->second));
    pictures.erase(it);
    asked_at.erase(index);
    request_pixel_picture(index, 0, picture_free);
}

void forget_show_pictures() { show_pictures_generation.fetch_add(1); }

void take_prepared_pictures() {
    std::vector<Handed> batch;
    {
        // Never wait on the preparation side: what is not taken now is taken next step.
        std::unique_lock<std::mutex> lock(queue_mutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        const uint32_t generation = show_pictures_generation.load();
        if (generation != pictures_generation) {
            // Another show: its pictures are asked for afresh from its own folder.
            pictures_generation = generation;
            handed.clear();
            for (auto& entry : pictures) retired.push_back(std::move(entry.second));
            pictures.clear();
            asked_at.clear();
        }
        if (handed.empty()) return;
        batch.swap(handed);
    }
    for (Handed& h : batch) {
        if (!h.picture) continue;   // the request interval keeps running; nothing to install
        std::unique_ptr<PixelPicture>& slot = pictures[h.index];
        retire(std::move(slot));
        slot = std::move(h.picture);
    }
}

void hand_over_picture(std::unique_ptr<PixelPicture> picture) {
    if (!picture) return;
    const uint32_t index = picture->index;
    const uint64_t need = uint64_t(picture->width) * picture->height * picture->frames_in_memory();
    if (picture->width == 0 || picture->height == 0 || picture->frame_count == 0 ||
        picture->buffered_frames > picture->frame_count ||
        picture->width > pixel_picture_max_side || picture->height > pixel_picture_max_side ||
        need > pixel_picture_max_pixels || picture->pixels.size() < need)
        return hand_over_picture_failure(index);
    std::lock_guard<std::mutex> lock(queue_mutex);
    handed.push_back(Handed{index, std::move(picture)});
}

void hand_over_picture_failure(uint32_t index) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    handed.push_back(Handed{index, nullptr});
}

void free_retired_pictures() {
    std::vector<std::unique_ptr<PixelPicture>> done;
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        done.swap(retired);
    }
}

void reset_pixel_pictures() {
    std::lock_guard<std::mutex> lock(queue_mutex);
    handed.clear();
    retired.clear();
    pictures.clear();
    asked_at.clear();
    pictures_generation = show_pictures_generation.load();
}

}  // namespace engine
