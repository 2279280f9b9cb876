#version 330 core
// One axis of a Gaussian blur in five taps, the outer pairs read between two texels each.
uniform sampler2D tex;
uniform vec2 texOffset;   // one texel of the source
uniform vec2 targetStep;  // one pixel of the target, in the source's coordinates
uniform int horizontal;

layout(location = 1) out vec4 blurred;

void main() {
    vec2 uv = (gl_FragCoord.xy) * targetStep;
    vec2 along = horizontal != 0 ? vec2(texOffset.x, 0.0) : vec2(0.0, texOffset.y);
    vec4 sum = texture(tex, uv) * 0.2270270270;
    sum += (texture(tex, uv + along * 1.3846153846) + texture(tex, uv - along * 1.3846153846)) * 0.3162162162;
    sum += (texture(tex, uv + along * 3.2307692308) + texture(tex, uv - along * 3.2307692308)) * 0.0702702703;
    blurred = sum;
}
