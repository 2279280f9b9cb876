#version 330 core
// The focus line among wire lines: the same moving yellow marks as over the solid room, always
// opaque.
uniform vec2 initXY;
uniform float offset;

layout(location = 1) out vec4 colourOut;

const float mark_size = float(@FOCUSLINE_MARK_SIZE@);

void main() {
    float s = 2.0 * abs(mod(distance(gl_FragCoord.xy, initXY) - offset, mark_size) / mark_size - 0.5);
    colourOut = vec4(s, s, 0.0, 1.0);
}
