#pragma once
// Registers the loaders and section writers of the layout, group, grid, exec-grid, view,
// automation, curve, user, RDM, key macro and text records.
void register_show_structure_records();
// Empties every table those records fill (a new show, tests).
void clear_show_structure_tables();
