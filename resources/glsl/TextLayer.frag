#version 150
// White text on black in the text texture becomes the text colour over the background colour;
// the frame texture fades the text out towards the layer's border.
in vec2 frameCoord;
in vec2 textCoord;
uniform sampler2D textTex;
uniform sampler2D frameTex;
uniform float intensity;
uniform float textR;
uniform float textG;
uniform float textB;
uniform float textBgR;
uniform float textBgG;
uniform float textBgB;
uniform float textBgTransparency;
out vec4 fragColour;

void main() {
    float t = texture(textTex, textCoord).r * texture(frameTex, frameCoord).r;
    vec4 text = vec4(textR, textG, textB, 1.0);
    vec4 background = vec4(textBgR, textBgG, textBgB, 1.0 - textBgTransparency);
    fragColour = (text * t + background * (1.0 - t)) * intensity;
}
