#version 330 core
// A red glow around every selected object: pixels near one, outside it, take red by how much of
// their neighbourhood is selected, closer neighbours counting more.
uniform usampler2D selectIds;

layout(location = 1) out vec4 glowOut;

bool selected(ivec2 p) {
    ivec2 size = textureSize(selectIds, 0);
    if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size))) return false;
    return texelFetch(selectIds, p, 0).w != 0u;
}

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    if (selected(p)) discard;
    float sum = 0.0;
    for (int ring = 1; ring <= 3; ++ring) {
        float weight = 1.0 / float(ring);
        int r = ring * 2;
        ivec2 offsets[8] = ivec2[8](ivec2(r, 0), ivec2(-r, 0), ivec2(0, r), ivec2(0, -r), ivec2(r, r) * 7 / 10,
                                    ivec2(-r, r) * 7 / 10, ivec2(r, -r) * 7 / 10, ivec2(-r, -r) * 7 / 10);
        for (int i = 0; i < 8; ++i)
            if (selected(p + offsets[i])) sum += weight;
    }
    if (sum <= 0.0) discard;
    float glow = clamp(sum / 4.0, 0.0, 1.0);
    glowOut = vec4(0.9 * glow, 0.05 * glow, 0.05 * glow, 1.0);
}
