#version 440

// Vertex-coloured triangles whose colours (premultiplied) are added to what lies below.

layout(location = 0) in vec4 position;
layout(location = 1) in vec4 colour;

layout(location = 0) out vec4 vColour;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};

void main()
{
    vColour = colour * qt_Opacity;
    gl_Position = qt_Matrix * position;
}
