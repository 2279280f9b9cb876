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

// The camera with its near and far planes far apart: the volume's far side lies past the room,
// where an orthographic view's tight far plane would cut away the very faces the haze is read from.
uniform mat4 beamVpMatrix;
// The far end of the volume in the light's depth: no surface lies farther than the room reaches.
uniform float farDepth;

// The volume's point in the world, homogeneous: divided per fragment.
out vec4 worldPosition;

void main() {
    // The beam mesh is the unit cube in the beam's texture space; its inverse projection takes it
    // out to the light's frustum in the world.
    vec3 p = vec3(positions.xy, positions.z > 0.0 ? farDepth : positions.z);
    worldPosition = invBeamMat * vec4(p, 1.0);
    gl_Position = beamVpMatrix * worldPosition;
}
