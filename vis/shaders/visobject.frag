#version 330 core
layout(std140) uniform objectData {
    mat4 mvpMatrix;
    mat4 mvMatrix;
    mat4 modelMatrix;
    vec4 attachColour;
    uvec4 selectId;
    vec3 wireColour;
};

uniform sampler2D tex;
// A fixture's own paint (dark bodies, grey yokes); white for everything else.
uniform vec3 bodyColour;

in vec2 uv;
in vec2 viewNormal;
in vec3 worldPosition;
in vec3 worldNormal;

layout(location = 0) out uvec4 selectOut;
layout(location = 1) out vec4 colourOut;
// What the projected light needs of the surface: its normal (xyz, 0.5 = 0) and its brightness
// (w, 0 where no surface was drawn); the place comes from the depth.
layout(location = 2) out vec4 surfaceOut;

void main() {
    vec4 texel = texture(tex, uv);
    selectOut = selectId;
    // Faces turned from the camera come out darker, so the shapes read without the light passes.
    float facing = 0.55 + 0.45 * sqrt(max(0.0, 1.0 - dot(viewNormal, viewNormal)));
    vec3 base = texel.rgb * bodyColour;
    vec3 rgb = mix(base, attachColour.rgb * texel.rgb, attachColour.a);
    colourOut = vec4(rgb * facing, 1.0);
    vec3 n = length(worldNormal) > 0.0 ? normalize(worldNormal) : vec3(0.0);
    surfaceOut = vec4(n * 0.5 + 0.5, max(dot(rgb, vec3(0.3, 0.59, 0.11)), 0.02));
}
