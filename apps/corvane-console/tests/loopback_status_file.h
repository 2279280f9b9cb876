#pragma once
// A data folder below home whose status file gives the console 127.0.0.1/8 and the given flags on
// universe 1: the protocol tests start the real program on it and read its packets on loopback.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True when the folder and the status file were written.
bool write_loopback_status_file(const std::string& home, uint32_t universe_flags);
// The same with the flags of universes 1, 2, ... in order.
bool write_loopback_status_file(const std::string& home, const std::vector<uint32_t>& universe_flags);
// The general form: a data folder below home whose status file gives the console this address and
// mask, then whatever `more` sets, and names `show`.
bool write_status_file_folder(const std::string& home, const char* address, const char* mask,
                              const std::function<void()>& more, const char* show = "");
