#version 330 core
// A lens's outline: light grey, red while it is the current sub-selection, brown while selected.
uniform uint selectId;   // the selection state alone

layout(location = 1) out vec4 colourOut;

void main() {
    if (selectId == 1u) colourOut = vec4(1.0, 0.0, 0.0, 1.0);
    else if (selectId == 2u) colourOut = vec4(0.5, 0.2, 0.0, 1.0);
    else colourOut = vec4(0.8, 0.8, 0.8, 1.0);
}
