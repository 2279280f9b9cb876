#version 150
// A picture laid over what was drawn before, through its placement.
in vec2 in_Position;
in vec2 in_Texture;
uniform mat4 matrix;
out vec2 texCoord;
out vec2 texCoordFlipped;

void main() {
    texCoord = in_Texture;
    texCoordFlipped = vec2(in_Texture.x, 1.0 - in_Texture.y);
    gl_Position = matrix * vec4(in_Position, 0.0, 1.0);
}
