#version 330 core
layout(location = 0) in vec3 positions;

uniform mat4 mvpMatrix;

void main() { gl_Position = mvpMatrix * vec4(positions, 1.0); }
