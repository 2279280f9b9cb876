#version 330 core
layout(location = 0) in vec3 positions;
layout(location = 1) in vec2 texCoords;

// The head's view-projection times its model matrix, set per mesh by the lens pass.
uniform mat4 mvpMatrix;

out vec2 uv;

void main() {
    uv = texCoords;
    gl_Position = mvpMatrix * vec4(positions, 1.0);
}
