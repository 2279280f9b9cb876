#version 150
// A full-widget quad; the texture coordinates follow the clip position.
in vec2 in_Position;
out vec2 ex_Texture;

void main() {
    gl_Position = vec4(in_Position, 0.0, 1.0);
    ex_Texture = in_Position * 0.5 + 0.5;
}
