#version 330 core
// The element's own select value: a click on a lens picks that element, and its glow shows the
// element's selection.
uniform uvec4 selectId;

// The light element's colour times its level (w 1): a lens glows with what it sends out.
uniform vec4 colour;
// Drawn again into the beams' target, a lit lens glows: its blur spreads a halo around it.
uniform bool glow;
uniform sampler2D depths;
// The lens's shape: a layer of the beam and lens pictures (the spot, a ring, or plain white).
uniform sampler2DArray tex;
uniform float goboTex;
uniform vec2 viewPortFactor;

in vec2 uv;

layout(location = 0) out uvec4 selectOut;
layout(location = 1) out vec4 colourOut;

void main() {
    if (glow) {
        // Only where the lens was the nearest surface drawn.
        if (gl_FragCoord.z > texture(depths, gl_FragCoord.xy * viewPortFactor).r + 0.0005) discard;
        if (max(colour.r, max(colour.g, colour.b)) <= 0.0) discard;
        selectOut = uvec4(0u);
        colourOut = vec4(colour.rgb * texture(tex, vec3(uv, goboTex)).rgb * 1.5, 1.0);
        return;
    }
    selectOut = selectId;
    // An unlit lens is dark glass, never the body's colour.
    colourOut = vec4(max(colour.rgb * texture(tex, vec3(uv, goboTex)).rgb, vec3(0.04)), 1.0);
}
