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

layout(std140) uniform staticBeamData {
    vec4 cameraPos;
    mat4 vpMatrix;
    mat4 beamVpMatrix;
    mat4 viewRotMatrix;
    vec4 nearPlanePos;
    vec4 viewPortFactor;
};

out vec3 wireColour;

void main() {
    // The beam mesh lies in the beam's texture space; its inverse projection takes it to the world.
    vec4 world = invBeamMat * vec4(positions, 1.0);
    vec3 p = world.xyz / world.w;
    // Fading out from the lens to the cut-off.
    float fade = 1.0 - (distance(p, pointSource.xyz) - pointSource.w) / beamParams.y;
    wireColour = colour.rgb * fade;
    gl_Position = vpMatrix * world;
}
