#version 330 core
layout(location = 0) in vec3 positions;
layout(location = 1) in vec2 texCoords;
layout(location = 2) in vec3 normals;

layout(std140) uniform objectData {
    mat4 mvpMatrix;
    mat4 mvMatrix;
    mat4 modelMatrix;
    vec4 attachColour;
    uvec4 selectId;
    vec3 wireColour;
};

out vec2 uv;
out vec2 viewNormal;
out vec3 worldPosition;
out vec3 worldNormal;

void main() {
    uv = texCoords;
    vec3 n = mat3(mvMatrix) * normals;
    viewNormal = length(n) > 0.0 ? normalize(n).xy : vec2(0.0);
    worldPosition = (modelMatrix * vec4(positions, 1.0)).xyz;
    worldNormal = mat3(modelMatrix) * normals;
    gl_Position = mvpMatrix * vec4(positions, 1.0);
}
