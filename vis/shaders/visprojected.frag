#version 330 core
@SHADOWDEF@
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

uniform sampler2D depths;     // the picture's depth, 1 where nothing was drawn
uniform sampler2D surfaces;   // normal (0.5 = 0) and brightness (0: none)
uniform sampler2D objColourTex;   // alpha 1 where an attachment colour keeps the surface as it is
uniform mat4 invVpMatrix;
uniform vec2 viewSize;
uniform sampler2D shadowMap;
#ifdef HAS_SHADOWS
const bool shadows = true;
#else
const bool shadows = false;
#endif
// The lit circle's radius in the light's texture space (the iris and the zoom within the map).
uniform float spotRadius;
uniform float strength;
// The beam's picture, spread over the lit circle (white without one).
uniform sampler2D goboTex;

layout(location = 1) out vec4 lightOut;

void main() {
    // The beam volume's back faces only, so each pixel under the volume is lit once, from inside
    // the volume too.
    if (gl_FrontFacing) discard;
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    vec4 surface = texelFetch(surfaces, pixel, 0);
    float depth = texelFetch(depths, pixel, 0).r;
    if (surface.w <= 0.0 || depth >= 1.0) discard;
    // A surface in an attachment colour (a colour link, a picture or a preview) shows that alone.
    if (texelFetch(objColourTex, pixel, 0).a >= 1.0) discard;
    vec4 place = invVpMatrix * vec4(gl_FragCoord.xy / viewSize * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec3 world = place.xyz / place.w;
    vec4 p = textureProjMatrix * vec4(world, 1.0);
    if (p.w <= 0.0) discard;
    vec3 t = p.xyz / p.w;
    if (any(lessThan(t, vec3(0.0))) || any(greaterThan(t, vec3(1.0)))) discard;
    float r = length(t.xy - vec2(0.5));
    float edge = 1.0 - smoothstep(spotRadius * 0.85, spotRadius, r);
    if (edge <= 0.0) discard;
    vec3 toLight = pointSource.xyz - world;
    float distance = length(toLight);
    vec3 n = surface.xyz * 2.0 - 1.0;
    float facing = length(n) > 0.1 ? abs(dot(normalize(n), toLight / max(distance, 0.001))) : 1.0;
    float lit = 1.0;
    if (shadows) {
        // A small slope-dependent margin keeps the lit surface from shadowing itself.
        float margin = 0.0004 + 0.0016 * (1.0 - facing);
        lit = t.z - margin > texture(shadowMap, t.xy).r ? 0.0 : 1.0;
        if (lit <= 0.0) discard;
    }
    vec4 gobo = texture(goboTex, t.xy);
    lightOut = vec4(colour.rgb * gobo.rgb * gobo.a * surface.w * facing * edge * lit * strength, 1.0);
}
