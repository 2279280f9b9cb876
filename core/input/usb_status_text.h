#pragma once
// The system status lines that describe the panel hardware: the module slots, the USB ports, each
// USB device's diagnostic line and the maker's boards found on USB.
#include <cstddef>

// Fills dst (size bytes) for the status items 38 to 42, 67 to 75 and 199 to 209; returns false
// (dst untouched) for any other item.
bool usb_status_text(int item, char* dst, size_t size);
