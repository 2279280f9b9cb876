#version 330 core
layout(std140) uniform objectData {
    mat4 mvpMatrix;
    mat4 mvMatrix;
    mat4 modelMatrix;
    vec4 attachColour;
    uvec4 selectId;
    vec3 wireColour;
};

// The light element's colour times its level: a lens glows with what it sends out.
uniform vec3 colour;

in vec2 uv;
in vec2 viewNormal;
in vec3 worldPosition;
in vec3 worldNormal;

layout(location = 0) out uvec4 selectOut;
layout(location = 1) out vec4 colourOut;

void main() {
    selectOut = selectId;
    // An unlit lens is dark glass, never the body's colour.
    colourOut = vec4(max(colour, vec3(0.04)), 1.0);
}
