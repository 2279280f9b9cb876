#pragma once
// What keeps a visualiser on a console link in step with the console: the view and source
// (type 35), the selection (type 40), and the visualiser source flags while a visualiser is linked.
#include <cstdint>

void send_vis_view_to_links();
void handle_vis_view(const uint8_t* message, uint32_t length);
// Type 40 with the selected heads, to every visualiser link.
void send_selection_to_vis();
// The base-task stage "check select": the selection goes to the visualisers when it changed.
void check_selection_for_vis();
// A visualiser link opened, or the last one went: the source flags follow and the engine hears.
void visualiser_link_opened();
void last_visualiser_link_dropped();

void reset_vis_link();
