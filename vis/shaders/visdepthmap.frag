#version 330 core
// The depth buffer made visible: near in red, middle in green, far in blue, a third each.
uniform sampler2D depthTex;

layout(location = 1) out vec4 colourOut;

void main() {
    float n = texelFetch(depthTex, ivec2(gl_FragCoord.xy), 0).r;
    colourOut = vec4(clamp(vec3(n, n - 0.33, n - 0.66) / 0.33, 0.0, 1.0), 1.0);
}
