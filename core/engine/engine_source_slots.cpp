/*
 * Defines the one shared slot array, zeroed by its member initialisers.
 */
#include "core/engine/engine_source_slots.h"

EngineSourceSlot engine_source_slots[engine_source_slot_count];
