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

// The camera with its near and far planes far apart: the volume reaches past the room, where an
// orthographic view's tight far plane would cut away the very faces this pass draws.
uniform mat4 beamVpMatrix;
// The far end of the volume in the light's depth: no surface lies farther than the room reaches,
// so the volume stops there and covers no more of the picture than it must.
uniform float farDepth;

void main() {
    vec3 p = vec3(positions.xy, positions.z > 0.0 ? farDepth : positions.z);
    gl_Position = beamVpMatrix * (invBeamMat * vec4(p, 1.0));
}
