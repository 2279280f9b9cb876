#pragma once
// USB DMX interfaces driven through other makers' interface libraries, loaded by name when their
// family is chosen for the first universe's output and unloaded when output stops. Each driver
// takes the first universe's frame and the enable flag; engine thread only.
#include <cstdint>
#include <string>

// Where the libraries are looked for: empty means the system's library search path.
extern std::string interface_library_folder;
// The file loaded for a library name: "usbdmx" is libusbdmx.so.
std::string interface_library_path(const char* name);

// "Dig Enlight" family: the interface manager reads its 512-byte output buffer by itself.
int interface_manager_output(const uint8_t* frame, bool enable);
// "DMX4All" family: a quarter of the universe per pass (half for 120 channels or less); the
// serial port is the low nibble of the first universe's flags word plus one.
int dmx4all_output(const uint8_t* frame, int count, bool enable, uint32_t first_universe_flags);
// "Peperoni" family: always 513 slots, start code 0 first.
int usbdmx_output(const uint8_t* frame, int count, bool enable);
// "Nicolaudie" family, through its one command entry.
int dashard_output(const uint8_t* frame, int count, bool enable);

// Every driver closed and unloaded (shut-down and tests).
void unload_interface_libraries();
