#version 330 core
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

uniform float density;

in vec3 beamPosition;

// Only the colour target takes the beams.
layout(location = 1) out vec4 beamOut;

void main() {
    // The volume's faces, front and back, each add a haze that fades away from the lens.
    float along = 1.0 - clamp(beamPosition.z * 0.5 + 0.5, 0.0, 1.0) * 0.5;
    beamOut = vec4(colour.rgb * density * along, 1.0);
}
