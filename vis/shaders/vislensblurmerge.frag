#version 330 core
// The lenses over the lit room, with their blurred glow spreading around them; the projected
// light gives way where the glow is bright.
uniform sampler2D blurredTex;
uniform sampler2D lensTex;
uniform sampler2D projectedTex;

layout(location = 1) out vec4 colourOut;

void main() {
    vec2 uv = gl_FragCoord.xy / vec2(textureSize(lensTex, 0));
    vec4 lens = texture(lensTex, uv);
    vec4 blurred = texture(blurredTex, uv);
    float m = max(0.0, 1.0 - lens.a);
    vec3 projected = clamp(texture(projectedTex, uv).rgb * (1.0 - max(blurred.r, max(blurred.g, blurred.b))), 0.0, 1.0);
    colourOut = vec4(lens.rgb + (float(@LENSBLUR_MERGE_FACTOR@) * blurred.rgb + projected) * m, 1.0);
}
