#pragma once
// The GLSL programs and the media server's pictures live in the media drawing library's
// resources; a static library's resources are registered by this call before the first drawing
// step or window is built.
void init_media_gl_resources();
