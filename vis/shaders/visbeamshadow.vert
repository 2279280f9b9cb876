#version 330 core
layout(location = 0) in vec3 positions;

layout(std140) uniform beamData {
    vec4 colour;
    vec4 beamParams;
    vec4 pointSource;
    vec4 beamCamera;
    mat4 textureProjMatrix;
    mat4 invBeamMat;
    mat4 beamRot;
    vec4 clipPosA;
    vec4 clipPosB;
    vec4 clipNormalA;
};

// The camera with its near and far planes far apart: the volume's far side lies past the room.
uniform mat4 beamVpMatrix;
uniform float farDepth;

// The volume's point in the world, homogeneous: divided per fragment.
out vec4 worldPosition;

void main() {
    vec3 p = vec3(positions.xy, positions.z > 0.0 ? farDepth : positions.z);
    worldPosition = invBeamMat * vec4(p, 1.0);
    gl_Position = beamVpMatrix * worldPosition;
}
