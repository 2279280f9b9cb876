#version 150
// The text layer's quad: the frame coordinate runs 0..1 with the top row at 0, and the text
// matrix maps it into the part of the text that the texture holds.
in vec2 in_Position;
in vec2 in_Texture;
uniform mat4 matrix;
uniform mat4 text_matrix;
out vec2 frameCoord;
out vec2 textCoord;

void main() {
    frameCoord = vec2(in_Texture.x, 1.0 - in_Texture.y);
    textCoord = (text_matrix * vec4(frameCoord, 0.0, 1.0)).xy;
    gl_Position = matrix * vec4(in_Position, 0.0, 1.0);
}
