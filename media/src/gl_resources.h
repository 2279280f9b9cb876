#pragma once
// The GLSL programs live in the media drawing library's resources; a static library's resources
// are registered by this call before the first drawing step is built.
void init_media_gl_resources();
