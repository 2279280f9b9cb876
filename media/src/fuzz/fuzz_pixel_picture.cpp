// Arbitrary bytes as a pixel map's picture file in a show folder of its own, prepared as the
// engine asks for it: the first byte picks a still bitmap, an animated GIF or a movie. Whatever is
// handed over is installed and freed again.
#include "core/engine/pixel_map_pictures.h"
#include "media/src/pixel_map_prepare.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString show = [] {
        const QString folder = QString("/tmp/fuzz_pixel_picture_%1").arg(getpid());
        QDir().mkpath(folder + "/bitmaps");
        QDir().mkpath(folder + "/movies");
        return folder;
    }();
    if (size == 0) return 0;
    static const uint32_t indexes[] = {5, 2049, 1024};
    const uint32_t index = indexes[data[0] % 3];
    const QString path = pixel_picture_path(show, index);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    prepare_pixel_picture(show, index);
    QFile::remove(path);
    engine::take_prepared_pictures();
    engine::reset_pixel_pictures();
    engine::free_retired_pictures();
    return 0;
}
