#version 330 core
// Smooths hard edges: where a pixel differs strongly from its neighbours it takes their blend;
// flat areas keep their colour.
uniform sampler2D scene;

layout(location = 1) out vec4 colourOut;

float luma(vec3 c) { return dot(c, vec3(0.3, 0.59, 0.11)); }

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(scene, 0) - 1;
    vec3 c = texelFetch(scene, p, 0).rgb;
    vec3 n = texelFetch(scene, clamp(p + ivec2(0, 1), ivec2(0), last), 0).rgb;
    vec3 s = texelFetch(scene, clamp(p - ivec2(0, 1), ivec2(0), last), 0).rgb;
    vec3 e = texelFetch(scene, clamp(p + ivec2(1, 0), ivec2(0), last), 0).rgb;
    vec3 w = texelFetch(scene, clamp(p - ivec2(1, 0), ivec2(0), last), 0).rgb;
    float lc = luma(c), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);
    float contrast = max(max(max(ln, ls), max(le, lw)), lc) - min(min(min(ln, ls), min(le, lw)), lc);
    float amount = smoothstep(0.08, 0.3, contrast) * 0.5;
    colourOut = vec4(mix(c, (n + s + e + w) * 0.25, amount), 1.0);
}
