#version 330 core
// The view-space normals made visible, each axis from -1 to 1 as 0 to 1.
uniform sampler2D normalTex;

layout(location = 1) out vec4 colourOut;

void main() {
    vec2 xy = texelFetch(normalTex, ivec2(gl_FragCoord.xy), 0).rg;
    vec3 n = vec3(xy, sqrt(max(0.0, 1.0 - dot(xy, xy))));
    colourOut = vec4(n / 2.0 + 0.5, 1.0);
}
