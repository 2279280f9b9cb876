#version 150
// A composed frame drawn as one textured mesh, placed by the matrix.
in vec2 in_Position;
in vec2 in_Texture;
uniform mat4 matrix;
out vec2 texCoord;

void main() {
    texCoord = in_Texture;
    gl_Position = matrix * vec4(in_Position, 0.0, 1.0);
}
