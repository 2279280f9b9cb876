#include "resources/media/media_resources.h"

#include <QtCore/qglobal.h>

// The resource library is static: nothing would pull its data in without this call.
static void register_media_resources() { Q_INIT_RESOURCE(media_files); }

void load_media_resources() {
    static const bool loaded = (register_media_resources(), true);
    (void)loaded;
}
