#version 150
in vec2 texCoord;
in vec2 texCoordFlipped;
uniform sampler2D tex;
uniform bool verticalFlip;
uniform bool invertMask;
out vec4 fragColour;

void main() {
    vec4 c = texture(tex, verticalFlip ? texCoordFlipped : texCoord);
    if (invertMask) c.a = 1.0 - c.a;
    fragColour = c;
}
