/*
 * Holds the fixed table that turns an attribute number into the name shown when an attribute is
 * chosen.
 */
#include "console/cues/selectable_attributes.h"

// The position is the display order, not the attribute number: index 2 holds attribute 4, "Pan".
// Each number from 0 to 63 appears once, so a reader must search by value, not index by it.
const ValueNameEntry selectable_attribute_list[selectable_attribute_count] = {
    {0, "Int"}, {1, "Int Mode"}, {4, "Pan"}, {5, "Tilt"}, {46, "Pos1"}, {47, "Pos2"}, {48, "Pos3"},
    {49, "Pos4"}, {50, "Pos5"}, {51, "Pos6 Speed"}, {6, "Col1"}, {7, "Col2"}, {16, "Cyan Red"}, {17, "Magenta Green"},
    {18, "Yellow Blue"}, {19, "White"}, {27, "Amber"}, {60, "Lime UV"}, {24, "CTC"}, {25, "CTO"}, {61, "Col5"},
    {62, "Col6"}, {26, "Col Speed"}, {2, "Shutter"}, {3, "Iris"}, {12, "Focus"}, {13, "Zoom"}, {32, "Frost1"},
    {33, "Frost2"}, {8, "Gobo1"}, {9, "Gobo2"}, {28, "Gobo3"}, {29, "Gobo4"}, {10, "Rotate1"}, {11, "Rotate2"},
    {30, "Rotate3"}, {31, "Prism Rot"}, {14, "FX1 Prism"}, {15, "FX2"}, {34, "FX3"}, {35, "FX4"}, {36, "FX5"},
    {37, "FX6"}, {38, "FX7"}, {39, "FX8"}, {22, "Macro1"}, {23, "Macro2"}, {20, "Cont1"}, {21, "Cont2"},
    {40, "Cont3 (Bm Speed)"}, {41, "Cont4"}, {42, "Cont5"}, {43, "Cont6"}, {44, "Cont7"}, {45, "Cont8"},
    {52, "Frame 1"}, {53, "Frame 2"}, {54, "Frame 3"}, {55, "Frame 4"}, {56, "Frame 5"}, {57, "Frame 6"},
    {58, "Frame 7"}, {59, "Frame 8"}, {63, "Reserved"}};
