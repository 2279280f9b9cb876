// Feeds arbitrary text to the screen-capture status file's feed and output record loaders: every value it
// takes must land inside the feed editor's ranges, and no record may make a feed past the nine
// that MSEX streams.
#include "apps/stelmar-server/capture/capture_status.h"
#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/feed.h"
#include "core/files/record_reader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, reinterpret_cast<const char*>(data), size, record_format_version, 0);
    show_record_begin(*r);
    char letters[record_field_capacity];
    for (int n = 0; n < 64 && !r->end_of_text && show_record_read_line(*r, letters); ++n)
        if (std::strcmp(letters, "ef") == 0) ScreenCapture::load_feed_record(*r, record_format_version);
        else if (std::strcmp(letters, "ed") == 0) ScreenCapture::load_output_record(*r);
    ScreenCapture::Controller* c = ScreenCapture::Controller::instance();
    if (c->feeds().size() > size_t(ScreenCapture::max_feeds)) std::abort();
    for (const ScreenCapture::Feed* f : c->feeds()) {
        const QRect a = f->captureArea();
        if (a.width() < 1 || a.height() < 1 || a.left() < 0 || a.top() < 0 || f->framesPerSecond() > 60) std::abort();
        if (f->outputWidth() < 1 || f->outputHeight() < 1 || f->outputWidth() > 4096 || f->outputHeight() > 4096) std::abort();
    }
    delete c;
    return 0;
}
