#version 330 core
// The beams' summed light onto the picture, tone-mapped so that overlapping beams brighten
// without burning out.
uniform sampler2D beamTex;
// The light before its blur: a beam thinner than the blur keeps its own brightness.
uniform sampler2D sharpTex;
uniform vec2 viewStep;   // one pixel of the picture, in texture coordinates

layout(location = 1) out vec4 colourOut;

void main() {
    vec2 uv = gl_FragCoord.xy * viewStep;
    vec4 beam = max(texture(beamTex, uv), texture(sharpTex, uv));
    float m = max(beam.r, max(beam.g, beam.b));
    float x = m / (m + 0.4);
    colourOut = vec4(pow(beam.rgb * x, vec3(1.0 / 2.2)), x);
}
