#version 330 core
// Lines in the colour of their texture: the datum's axes and the markers.
uniform sampler2D tex;

in vec2 uv;

layout(location = 1) out vec4 colourOut;

void main() { colourOut = vec4(texture(tex, uv).rgb, 1.0); }
