// Any "pixmaps.csv": the layout reader, the spread of every fixture over its universes and the
// overlap search. Every segment must lie inside its universe and together they hold the fixture.
#include <cstdint>
#include <map>

#include <QString>
#include <QStringList>

#include "media/src/pixmap_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).split('\n');
    PixmapLayout layout;
    layout.loadLines(lines);
    std::map<size_t, uint64_t> held;
    for (const auto& [universe, list] : layout.segments)
        for (const PixmapSegment& s : list) {
            if (s.universe != universe || s.last > 511 || s.index >= layout.pixmaps.size()) __builtin_trap();
            if (!s.isEmpty()) {
                if (s.last < s.first) __builtin_trap();
                held[s.index] += uint64_t(s.last) + 1 - s.first;
            }
        }
    for (size_t i = 0; i < layout.pixmaps.size(); ++i)
        if (held[i] > layout.pixmaps[i].channelCount()) __builtin_trap();
    (void)layout.findOverlaps();
    return 0;
}
