#include "media/src/gl_resources.h"

#include <QtGlobal>

static void init_glsl() { Q_INIT_RESOURCE(glsl); }
static void init_images() { Q_INIT_RESOURCE(stelmar); }

void init_media_gl_resources() {
    init_glsl();
    init_images();
}
