#version 150
// The rendered layer, opaque.
uniform sampler2D tex;
in vec2 ex_Texture;
out vec4 fragColour;

void main() {
    fragColour = vec4(texture(tex, ex_Texture).rgb, 1.0);
}
