#include "vis/room_update.h"

#include "core/show/layout_items.h"
#include "core/show/vis_settings_seam.h"
#include "vis/dmx_image.h"
#include "vis/head_decode.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_sync.h"
#include "vis/settings.h"

namespace {
bool seen_split_preview = false;
}

int vis_update_rooms() {
    vis_next_dmx_tick();
    if (!vis_room_exists(vis_live_room)) return 0;
    // The console's projection and source, copied without echoing back.
    if (vis_settings_exists()) {
        std::shared_ptr<Vis::Settings> s = vis_get_settings();
        s->setProjection(int32_t(vis_settings.camera_view), false);
        s->setSource(vis_settings.source_state, false);
        // The console asks for a live/preview split while its bit is set.
        const bool split = vis_settings.display_options & vis_display_split_preview;
        if (split != seen_split_preview) {
            seen_split_preview = split;
            Q_EMIT s->splitPreviewRequested(split);
        }
    }
    // Only open views decode: the frames are copied for them alone.
    if (vis_has_views()) vis_take_dmx_frames();
    std::shared_ptr<Vis::Room> live = vis_get_room(vis_live_room);
    const bool moved = vis_update_flags & layout_positions_changed;
    // Each room's views draw again only after a pass that could change what they show.
    const bool synced = withMutexTimeOut(live.get(), [&] {
        const bool other = vis_sync_room_with_console(*live, moved);
        live->lookChanged = live->lookWatch.passDone(*live, vis_has_views() ? vis_dmx_image() : VisImage{}, other);
    });
    if (vis_has_views()) {
        // The extra rooms of the quad and multi-console views each show the next block of the
        // frame: room k decodes from k x the channels of one console.
        // Views hold the settings; without them there is no block to read.
        const bool blocks = vis_settings_exists();
        const uint32_t block = blocks ? vis_get_settings()->quadNumChans : 0;
        for (int k = 1; blocks && k < vis_split_preview_room; ++k) {
            if (!vis_room_exists(k)) continue;
            std::shared_ptr<Vis::Room> extra = vis_get_room(k);
            if (withMutexTimeOut(extra.get(), [&] {
                    vis_decode_extra_room_heads(*extra, uint32_t(k) * block);
                    extra->lookChanged = extra->lookWatch.passDone(*extra, vis_dmx_image(), false);
                }))
                Q_EMIT extra->roomHasBeenUpdated();
        }
        if (std::shared_ptr<Vis::Room> preview =
                vis_room_exists(vis_split_preview_room) ? vis_get_room(vis_split_preview_room) : nullptr) {
            if (withMutexTimeOut(preview.get(), [&] {
                    vis_decode_all_heads(*preview);
                    preview->lookChanged = preview->lookWatch.passDone(*preview, vis_preview_dmx_image(), false);
                }))
                Q_EMIT preview->roomHasBeenUpdated();
        }
    }
    if (synced) Q_EMIT live->roomHasBeenUpdated();
    return 1;
}
