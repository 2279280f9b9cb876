#pragma once
// Whole-file zlib decompression: a package file of the basic media download is one zlib stream
// (RFC 1950) holding one media file. The file is inflated in 16 KiB chunks to a temporary beside
// the destination and renamed into place only when the whole stream has been read, so a failed
// inflate never leaves a file at the destination.
#include <cstdint>
#include <string>

// The largest file one stream may inflate to: a stream that would grow past it is refused.
constexpr uint64_t zip_default_output_limit = uint64_t(16) << 30;

bool zip_decompress_file(const std::string& source, const std::string& destination,
                         uint64_t output_limit = zip_default_output_limit);
// Decompresses and, when that succeeded, deletes the source; a failed source stays for a look or
// a second download.
bool zip_decompress_and_remove(const std::string& source, const std::string& destination,
                               uint64_t output_limit = zip_default_output_limit);
