// Feeds arbitrary bytes to the readers of other makers' media lists, line by line, and writes the
// index of what they accept, checking every entry stays in range.
#include "console/media/media_list_formats.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A ".." between separators leaves the folder; ".." inside a longer name ("\xd4..") does not.
bool climbs_out(const std::string& path) {
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
        if (path.compare(start, i - start, "..") == 0) return true;
        start = i + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<MediaListEntry> entries;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, std::min<size_t>(end - start, 500));
        MediaListEntry e;
        if (read_catalyst_list_line(line, &e) || read_mbox_list_line(line, &e)) {
            if (e.folder < 0 || e.folder > 255 || e.file < 0 || e.file > 255 || e.name.size() > 159) std::abort();
            if (!e.thumb.empty() && (e.thumb[0] == '/' || climbs_out(e.thumb))) std::abort();
            entries.push_back(e);
        }
        start = end + 1;
    }
    const std::string index = media_list_index(entries.data(), entries.size());
    if (index.empty()) std::abort();
    return 0;
}
