#version 330 core
// The room lit from the camera: each surface as bright as it faces the viewer, scaled by the room
// brightness. Surfaces with an attachment colour (alpha 1) keep that colour unshaded.
uniform sampler2D objColourTex;
uniform sampler2D normalTex;
uniform float intensity;

layout(location = 1) out vec4 colourOut;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 c = texelFetch(objColourTex, p, 0);
    vec2 xy = texelFetch(normalTex, p, 0).rg;
    float z = sqrt(max(0.0, 1.0 - dot(xy, xy)));
    colourOut = vec4(c.rgb * mix(intensity * (0.5 * z + 0.5), 1.0, c.a), 1.0);
}
