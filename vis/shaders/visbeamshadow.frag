#version 330 core
// The haze of a beam with what stands in it: the view ray through this pixel is cut to the part
// inside the light's frustum and in front of the surface drawn there, and sampled along that
// part; a sample counts only where the light reaches it past everything its shadow map holds.
layout(std140) uniform beamData {
    vec4 colour;
    vec4 beamParams;
    vec4 pointSource;
    vec4 beamCamera;
    mat4 textureProjMatrix;
    mat4 invBeamMat;
    mat4 beamRot;
    vec4 clipPosA;
    vec4 clipPosB;
    vec4 clipNormalA;
};

uniform sampler2D goboTex;     // the beam's picture
uniform sampler2D shadowMap;   // depth from the light
uniform sampler2D depths;      // the picture's depth, 1 where nothing was drawn
uniform mat4 invVpMatrix;
uniform vec2 viewPortFactor;   // from this target's pixels to texture coordinates
uniform vec3 cameraPos;
uniform float density;

in vec4 worldPosition;

layout(location = 1) out vec4 beamOut;

const int samples = 16;

// Narrows [s0, s1] to where f0 + s f1 >= 0; false when nothing is left.
bool keep(float f0, float f1, inout float s0, inout float s1) {
    if (abs(f1) < 1e-9) return f0 >= 0.0;
    float r = -f0 / f1;
    if (f1 > 0.0) s0 = max(s0, r);
    else s1 = min(s1, r);
    return s1 > s0;
}

void main() {
    // The volume's far side only, so each pixel is marched once.
    if (gl_FrontFacing) discard;
    vec3 back = worldPosition.xyz / worldPosition.w;
    vec3 ray = back - cameraPos;
    vec2 uv = gl_FragCoord.xy * viewPortFactor;
    float s1 = 1.0, s0 = 0.0;
    float depth = texture(depths, uv).r;
    if (depth < 1.0) {
        vec4 q = invVpMatrix * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        s1 = min(s1, dot(q.xyz / q.w - cameraPos, ray) / dot(ray, ray));
    }
    // In the light's texture space the frustum is the unit cube: seven linear conditions on s.
    vec4 a = textureProjMatrix * vec4(cameraPos, 1.0);
    vec4 b = textureProjMatrix * vec4(ray, 0.0);
    if (!keep(a.w, b.w, s0, s1)) discard;
    for (int k = 0; k < 3; ++k) {
        if (!keep(a[k], b[k], s0, s1) || !keep(a.w - a[k], b.w - b[k], s0, s1)) discard;
    }
    // The light ends at the floor and the rear wall: their points and normals are in beam space,
    // the floor's normal in the w components.
    mat3 rot = mat3(beamRot);
    vec3 from = rot * (cameraPos - pointSource.xyz), along = rot * ray;
    vec3 floorNormal = vec3(clipPosA.w, clipPosB.w, clipNormalA.w);
    if (!keep(-dot(from - clipPosB.xyz, floorNormal), -dot(along, floorNormal), s0, s1) ||
        !keep(-dot(from - clipPosA.xyz, clipNormalA.xyz), -dot(along, clipNormalA.xyz), s0, s1))
        discard;
    float step = (s1 - s0) / float(samples);
    float metres = step * length(ray);
    vec3 sum = vec3(0.0);
    for (int i = 0; i < samples; ++i) {
        float s = s0 + (float(i) + 0.5) * step;
        vec4 h = a + s * b;
        vec3 t = h.xyz / h.w;
        vec2 d = t.xy - 0.5;
        if (dot(d, d) > colour.w) continue;   // outside the iris
        if (t.z - 0.0015 > textureLod(shadowMap, t.xy, 0.0).r) continue;
        vec4 g = textureLod(goboTex, t.xy, 0.0);
        float fade = max(0.0, 1.0 - length(cameraPos + s * ray - pointSource.xyz) / beamParams.y);
        sum += g.rgb * g.a * fade;
    }
    if (dot(sum, sum) <= 0.0) discard;
    beamOut = vec4(colour.rgb * sum * metres * density, 1.0);
}
