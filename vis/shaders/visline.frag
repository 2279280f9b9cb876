#version 330 core
// The focus line: marks of yellow fading to black and back every 12 pixels along it, counted from
// its start in the window and moved on by the offset, so the line reads against any colour.
uniform vec2 initXY;
uniform float offset;

layout(location = 1) out vec4 colourOut;

const float mark_size = 12.0;

void main() {
    float s = 2.0 * abs(mod(distance(gl_FragCoord.xy, initXY) - offset, mark_size) / mark_size - 0.5);
    colourOut = vec4(s, s, 0.0, 1.0);
}
