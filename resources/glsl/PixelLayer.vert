#version 150
// A media layer's picture quad: the picture coordinate (with its vertically flipped copy for
// pictures stored top row first) and the mask coordinate placed by the mask matrix.
in vec2 in_Position;
in vec2 in_LumTexture;
in vec2 in_MaskTexture;
uniform mat4 matrix;
uniform mat4 maskMatrix;
out vec2 lumCoord;
out vec2 lumCoordFlipped;
out vec2 maskCoord;

void main() {
    lumCoord = in_LumTexture;
    lumCoordFlipped = vec2(in_LumTexture.x, 1.0 - in_LumTexture.y);
    maskCoord = (maskMatrix * vec4(in_MaskTexture, 0.0, 1.0)).xy;
    gl_Position = matrix * vec4(in_Position, 0.0, 1.0);
}
