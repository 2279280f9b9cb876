// Feeds arbitrary bytes to the index line reader: every line it takes as an entry must hold plain
// file names, and writing it back must give one line that reads back to the same fields.
#include "media/library/index_line.h"
#include "media/src/file_utils.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (const QString& row : text.split(QLatin1Char('\n'))) {
        IndexLine line;
        if (parse_index_line(row, &line) != IndexLineKind::entry) continue;
        if (!is_safe_file_name(line.thumbnailFile) || !is_safe_file_name(line.mediaFile)) std::abort();
        const QString written = format_index_line(line);
        if (written.count(QLatin1Char('\n')) != 1 || !written.endsWith(QLatin1Char('\n'))) std::abort();
        IndexLine back;
        if (parse_index_line(written.chopped(1), &back) != IndexLineKind::entry) std::abort();
        if (back.library != line.library || back.element != line.element || back.mediaFile != line.mediaFile ||
            back.width != line.width || back.length != line.length || back.frameRate != line.frameRate)
            std::abort();
    }
    return 0;
}
