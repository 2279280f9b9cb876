#include "media/src/gl_resources.h"

#include <QtGlobal>

static void init_glsl() { Q_INIT_RESOURCE(glsl); }

void init_media_gl_resources() { init_glsl(); }
