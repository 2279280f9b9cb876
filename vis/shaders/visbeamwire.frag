#version 330 core
in vec3 wireColour;

layout(location = 1) out vec4 colourOut;

void main() { colourOut = vec4(wireColour, max(wireColour.r, max(wireColour.g, wireColour.b))); }
