#version 330 core
// The texture's pixel under each pixel of the target, unchanged.
uniform sampler2D tex;

layout(location = 1) out vec4 colourOut;

void main() { colourOut = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }
