#version 330 core
@SHADOWDEF@
// The haze of a beam: the view ray through this pixel is cut to the part inside the light's cone
// (round, as the light leaves the lens: the frustum drawn around it is square) and in front of
// the surface drawn there, and sampled along that part. With shadows a sample counts only where
// the light reaches it past everything its shadow map holds.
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
uniform sampler2D depths;      // the picture's depth, 1 where nothing was drawn
#ifdef HAS_SHADOWS
uniform sampler2D shadowMap;   // depth from the light
#endif
uniform mat4 invVpMatrix;
uniform vec2 viewPortFactor;   // from this target's pixels to texture coordinates
uniform float density;
uniform int samples;           // along the ray: 12, or 24 for high quality beams

in vec4 worldPosition;

layout(location = 1) out vec4 beamOut;

// Narrows [s0, s1] to where f0 + s f1 >= 0; false when nothing is left.
bool keep(float f0, float f1, inout float s0, inout float s1) {
    if (abs(f1) < 1e-9) return f0 >= 0.0;
    float r = -f0 / f1;
    if (f1 > 0.0) s0 = max(s0, r);
    else s1 = min(s1, r);
    return s1 > s0;
}

// Narrows [s0, s1] (already where the light's w is positive) to where qa s^2 + qb s + qc <= 0:
// inside the cone in front of the lens, which is one stretch of the ray.
bool keepInside(float qa, float qb, float qc, inout float s0, inout float s1) {
    if (abs(qa) < 1e-9) return keep(-qc, -qb, s0, s1);
    float disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0) return qa < 0.0;
    float root = sqrt(disc);
    float r1 = (-qb - root) / (2.0 * qa), r2 = (-qb + root) / (2.0 * qa);
    if (qa > 0.0) {
        s0 = max(s0, r1);
        s1 = min(s1, r2);
        return s1 > s0;
    }
    // Opening downwards: inside before the larger root and after the smaller; only one of the two
    // stretches lies in front of the lens.
    float lo = min(r1, r2), hi = max(r1, r2);
    if (s1 <= hi) {
        s1 = min(s1, lo);
        return s1 > s0;
    }
    if (s0 >= lo) {
        s0 = max(s0, hi);
        return s1 > s0;
    }
    return true;
}

void main() {
    // The volume's far side only, so each pixel is marched once.
    if (gl_FrontFacing) discard;
    vec2 uv = gl_FragCoord.xy * viewPortFactor;
    // The ray starts on the near plane at this pixel: for an orthographic view too, whose rays
    // run side by side rather than from one point.
    vec4 n = invVpMatrix * vec4(uv * 2.0 - 1.0, -1.0, 1.0);
    vec3 origin = n.xyz / n.w;
    vec3 back = worldPosition.xyz / worldPosition.w;
    vec3 ray = back - origin;
    float s1 = 1.0, s0 = 0.0;
    float depth = texture(depths, uv).r;
    if (depth < 1.0) {
        vec4 q = invVpMatrix * vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
        s1 = min(s1, dot(q.xyz / q.w - origin, ray) / dot(ray, ray));
    }
    // In the light's texture space the frustum is the unit cube: seven linear conditions on s.
    vec4 a = textureProjMatrix * vec4(origin, 1.0);
    vec4 b = textureProjMatrix * vec4(ray, 0.0);
    if (!keep(a.w, b.w, s0, s1)) discard;
    for (int k = 0; k < 3; ++k) {
        if (!keep(a[k], b[k], s0, s1) || !keep(a.w - a[k], b.w - b[k], s0, s1)) discard;
    }
    // The cone: (x - w / 2)^2 + (y - w / 2)^2 <= r^2 w^2, r the iris's radius in the picture.
    vec2 ca = a.xy - 0.5 * a.w, cb = b.xy - 0.5 * b.w;
    float r2 = colour.w;
    if (!keepInside(dot(cb, cb) - r2 * b.w * b.w, 2.0 * (dot(ca, cb) - r2 * a.w * b.w), dot(ca, ca) - r2 * a.w * a.w, s0, s1))
        discard;
    // The light ends at the floor and the rear wall: their points and normals are in beam space,
    // the floor's normal in the w components.
    mat3 rot = mat3(beamRot);
    vec3 from = rot * (origin - pointSource.xyz), along = rot * ray;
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
        if (dot(d, d) > r2) continue;   // outside the iris
#ifdef HAS_SHADOWS
        if (t.z - 0.0015 > textureLod(shadowMap, t.xy, 0.0).r) continue;
#endif
        vec4 g = textureLod(goboTex, t.xy, 0.0);
        float fade = max(0.0, 1.0 - length(origin + s * ray - pointSource.xyz) / beamParams.y);
        sum += g.rgb * g.a * fade;
    }
    if (dot(sum, sum) <= 0.0) discard;
    beamOut = vec4(colour.rgb * sum * metres * density, 1.0);
}
