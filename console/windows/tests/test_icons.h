#pragma once
// An icon of one plain colour in the icon cache, for the painting tests, with the setup's icon
// size set to the large form.
#include <QIcon>
#include <QPixmap>
#include <gtest/gtest.h>

#include "console/windows/icon_cache.h"
#include "core/input/setup_options.h"

inline void cache_plain_icon(uint32_t id, Qt::GlobalColor colour) {
    IconEntry* entry = touch_icon_cache_entry(id);
    ASSERT_NE(entry, nullptr);
    QPixmap picture(64, 64);
    picture.fill(colour);
    entry->icon = QIcon(picture);
    set_setup_value(opt_icon_size, 2);
}
