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
// The picture's depth, read at this pixel of the smaller beam target: the haze ends at the
// surfaces in front of it.
uniform sampler2D depths;
uniform vec2 viewPortFactor;

in vec3 beamPosition;
in vec4 beamSpacePosition;

// Only the colour target takes the beams.
layout(location = 1) out vec4 beamOut;

void main() {
    if (gl_FragCoord.z > texture(depths, gl_FragCoord.xy * viewPortFactor).r) discard;
    // Light ends at the floor and the rear wall: the planes' points and normals are in beam space,
    // the second normal in the w components.
    vec3 p = beamSpacePosition.xyz / beamSpacePosition.w;
    vec3 floorNormal = vec3(clipPosA.w, clipPosB.w, clipNormalA.w);
    if (dot(p - clipPosB.xyz, floorNormal) > 0.0) discard;
    if (dot(p - clipPosA.xyz, clipNormalA.xyz) > 0.0) discard;
    // The volume's faces, front and back, each add a haze that fades away from the lens.
    float along = 1.0 - clamp(beamPosition.z * 0.5 + 0.5, 0.0, 1.0) * 0.5;
    beamOut = vec4(colour.rgb * density * along, 1.0);
}
