#include "resources/console_resources.h"

#include <QtCore/qglobal.h>

// The resource library is static: nothing would pull its data in without this call.
static void register_corvane_resources() {
    Q_INIT_RESOURCE(corvane);
    Q_INIT_RESOURCE(fx_waves);
    Q_INIT_RESOURCE(heads);
    Q_INIT_RESOURCE(user_files);
    Q_INIT_RESOURCE(manual);
}

void load_console_resources() {
    static const bool loaded = (register_corvane_resources(), true);
    (void)loaded;
}
