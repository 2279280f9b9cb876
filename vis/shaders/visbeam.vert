#version 330 core
layout(location = 0) in vec3 positions;
layout(location = 1) in vec2 texCoords;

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

uniform mat4 vpMatrix;

out vec3 beamPosition;
// Homogeneous, divided per fragment: the volume's w differs at every corner.
out vec4 beamSpacePosition;

void main() {
    // The beam mesh is the unit cube in the beam's texture space; its inverse projection takes it
    // out to the light's cone in the world.
    vec4 world = invBeamMat * vec4(positions, 1.0);
    beamPosition = positions;
    beamSpacePosition = vec4(mat3(beamRot) * (world.xyz - pointSource.xyz * world.w), world.w);
    gl_Position = vpMatrix * world;
}
