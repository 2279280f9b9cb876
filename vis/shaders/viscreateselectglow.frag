#version 330 core
// What the selection glow spreads from: red where the current sub-selection was drawn, brown
// where the rest of the selection was, nothing elsewhere. Drawn small, then blurred.
uniform usampler2D selectIds;
uniform vec2 viewStep;   // one pixel of the target, in texture coordinates

layout(location = 1) out vec4 glowOut;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy * viewStep * vec2(textureSize(selectIds, 0)));
    uint state = texelFetch(selectIds, p, 0).w;
    if (state == 1u) glowOut = vec4(1.0, 0.0, 0.0, 1.0);
    else if (state == 2u) glowOut = vec4(0.5, 0.2, 0.0, 1.0);
    else glowOut = vec4(0.0);
}
