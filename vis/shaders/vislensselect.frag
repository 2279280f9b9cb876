#version 330 core
// A lens's select id alone, for picking.
uniform uvec4 selectId;

layout(location = 0) out uvec4 selectOut;

void main() { selectOut = selectId; }
