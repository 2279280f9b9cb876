#version 330 core
// The blurred glow of the selected items laid over the picture around them, never over them.
uniform sampler2D blurredTex;
uniform sampler2D selectGlowTexture;
uniform vec2 viewStep;   // one pixel of the target, in texture coordinates

layout(location = 1) out vec4 colourOut;

void main() {
    vec2 uv = gl_FragCoord.xy * viewStep;
    vec4 b = texture(blurredTex, uv);
    float strongest = max(b.r, max(b.g, b.b));
    if (strongest <= 0.0) discard;
    float a = 2.2 - max(1.2, b.a * 4.0);
    colourOut = vec4(normalize(b.rgb), a * min(1.0, 3.0 * strongest) * (1.0 - texture(selectGlowTexture, uv).a));
}
