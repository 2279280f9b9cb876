#pragma once
// Editing in the TIMELINE window: SET on the header cells of a step (name, time, tracking letters)
// and on the TRACKSHEET's channel values, the relative edit of encoder 404, and the value of the
// cursor cell that labels that encoder.
#include <cstdint>

// SET with the command line's text on an item. 1 done, 0 refused.
int timeline_set_item(int id, uint32_t item);
// Encoder 404: the turned steps added to every chosen item. 1.
int timeline_encoder_edit(int id, int32_t steps);
struct TimelineCellValue {
    char label[40];
    char text[40];
    char value_text[40];
    float value;
};
// The value of an item's cell; false when it has none.
bool timeline_cell_value(int id, uint32_t item, TimelineCellValue* out);
// The shown stack to the linked consoles and the playbacks.
void timeline_push_stack();
