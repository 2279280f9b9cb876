#version 330 core
// An object's lines in its own wire colour, red while it is the current sub-selection and brown
// while it is selected otherwise.
layout(std140) uniform objectData {
    mat4 mvpMatrix;
    mat4 mvMatrix;
    mat4 modelMatrix;
    vec4 attachColour;
    uvec4 selectId;
    vec3 wireColour;
};

layout(location = 1) out vec4 colourOut;

void main() {
    if (selectId.w == 1u) colourOut = vec4(1.0, 0.0, 0.0, 1.0);
    else if (selectId.w == 2u) colourOut = vec4(0.5, 0.2, 0.0, 1.0);
    else colourOut = vec4(wireColour, 1.0);
}
