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
// What the projected light needs of the surface: its normal (xyz, 0.5 = 0) and its brightness
// (w, 0 where no surface was drawn); the place comes from the depth.
layout(location = 2) out vec4 surfaceOut;
// For the second pass: the colour (alpha 1: an attachment colour, left unshaded) and the
// view-space normal.
layout(location = 3) out vec4 objectColourOut;
layout(location = 4) out vec2 normalOut;

void main() {
    vec4 texel = texture(tex, uv);
    selectOut = selectId;
    vec3 base = texel.rgb * bodyColour;
    vec3 rgb = mix(base, attachColour.rgb * texel.rgb, attachColour.a);
    objectColourOut = vec4(rgb, attachColour.a);
    normalOut = viewNormal;
    vec3 n = length(worldNormal) > 0.0 ? normalize(worldNormal) : vec3(0.0);
    surfaceOut = vec4(n * 0.5 + 0.5, max(dot(rgb, vec3(0.3, 0.59, 0.11)), 0.02));
}
