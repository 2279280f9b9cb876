#include "apps/stelmar-server/capture/capture_status.h"

#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/feed.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/small_status_files.h"
#include "media/src/media_log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ScreenCapture {

namespace {

constexpr const char* status_file = "tystatus.dat";
// The feed editor's ranges.
constexpr int max_screen = 15;
constexpr int max_coordinate = 32767;
constexpr int max_output_size = 4096;
constexpr int max_frame_rate = 60;
// Bilinear scaling came with this record format.
constexpr uint16_t bilinear_field_version = 72;

void load_record(RecordReader& r, const char* letters, uint16_t version) {
    if (std::strcmp(letters, "ef") == 0) load_feed_record(r, version);
    if (std::strcmp(letters, "ed") == 0) load_output_record(r);
}

CaptureStatusRecords records() {
    CaptureStatusRecords out;
    out.write_feeds = &write_feed_records;
    out.write_outputs = &write_output_records;
    out.load = &load_record;
    return out;
}

}  // namespace

void write_feed_records(RecordWriter& w) {
    if (!Controller::exists()) return;
    for (const Feed* f : Controller::instance()->feeds()) {
        const QRect a = f->captureArea();
        const QByteArray name = f->name().toUtf8();
        show_record_printf(w, "ef,%02x,%d,%d,%d,%d,%d,%d,%d,%d,%02x,\"%s\",%d;\n", f->id() & 255, f->screen(), a.left(),
                           a.top(), a.width(), a.height(), f->keepAspectRatio() ? 1 : 0, f->outputWidth(),
                           f->outputHeight(), f->framesPerSecond() & 255, show_record_text(w, name.constData()),
                           f->useBilinearScaling() ? 1 : 0);
    }
}

void load_feed_record(RecordReader& r, uint16_t version) {
    const int id = show_record_read_hex8(r);
    const int screen = std::clamp(int(show_record_read_int(r)), -1, max_screen);
    const int left = std::clamp(int(show_record_read_int(r)), 0, max_coordinate);
    const int top = std::clamp(int(show_record_read_int(r)), 0, max_coordinate);
    const int width = std::clamp(int(show_record_read_int(r)), 1, max_coordinate + 1);
    const int height = std::clamp(int(show_record_read_int(r)), 1, max_coordinate + 1);
    const bool keep = show_record_read_int(r) != 0;
    const int output_width = std::clamp(int(show_record_read_int(r)), 1, max_output_size);
    const int output_height = std::clamp(int(show_record_read_int(r)), 1, max_output_size);
    const uint fps = std::min<uint>(show_record_read_hex8(r), max_frame_rate);
    char name[record_field_capacity] = {};
    show_record_read_text(r, name, sizeof name);
    const bool bilinear = version > bilinear_field_version ? show_record_read_int(r) != 0 : false;
    Feed* feed = Controller::instance()->ensureFeed(id);
    if (!feed) {
        if (media_log_enabled(LogCategory::E))
            media_log(LogCategory::E, "Capture feed record %d refused: feeds are numbered 0 to %d", id, max_feeds - 1);
        return;
    }
    feed->setScreen(screen);
    feed->setCaptureAreaUnchecked(left, top, width, height);
    feed->setKeepAspectRatio(keep);
    feed->setOutputWidth(output_width);
    feed->setOutputHeight(output_height);
    feed->setFramesPerSecond(fps);
    // An extreme area's aspect can fit an output past the editor's range: then the stored sizes
    // stand as they are, held to it.
    if (feed->outputWidth() > max_output_size || feed->outputHeight() > max_output_size) {
        feed->setKeepAspectRatio(false);
        feed->setOutputWidth(std::min(output_width, max_output_size));
        feed->setOutputHeight(std::min(output_height, max_output_size));
    }
    feed->setName(QString::fromUtf8(name));
    feed->setUseBilinearScaling(bilinear);
}

void write_output_records(RecordWriter& w) {
    if (!Controller::exists()) return;
    for (Feed* f : Controller::instance()->feeds()) {
        const std::shared_ptr<DMXOutputEngine> engine = f->dmxEngine();
        std::lock_guard<std::mutex> locked(engine->lock());
        const DmxOutputSettings& s = engine->settings();
        const QByteArray type = s.fixture_type.toUtf8();
        const QByteArray show = s.show_file.toUtf8();
        show_record_printf(w, "ed,%02x,%d,%d,%d,%d,\"%s\",%d,%d,%d,%d,%d,", f->id() & 255, s.enabled ? 1 : 0,
                           intensity_percent(s.intensity), int(s.protocol), s.start_universe, show_record_text(w, type.constData()),
                           s.width, s.height, s.start_address, s.spacing, s.advanced ? 1 : 0);
        show_record_printf(w, "\"%s\",%d;\n", show_record_text(w, show.constData()), s.grid_number);
    }
}

void load_output_record(RecordReader& r) {
    const int id = show_record_read_hex8(r);
    const bool enabled = show_record_read_int(r) > 0;
    const int intensity = show_record_read_int(r);
    const int protocol = std::clamp(int(show_record_read_int(r)), 0, 2);
    const int start_universe = std::clamp(int(show_record_read_int(r)), 0, 255);
    char type[record_field_capacity] = {};
    show_record_read_text(r, type, sizeof type);
    const int width = std::clamp(int(show_record_read_int(r)), 0, max_pixel_grid);
    const int height = std::clamp(int(show_record_read_int(r)), 0, max_pixel_grid);
    const int start_address = std::clamp(int(show_record_read_int(r)), 1, 512);
    const int spacing = std::clamp(int(show_record_read_int(r)), 0, 512);
    const bool advanced = show_record_read_int(r) > 0;
    char show[record_field_capacity] = {};
    show_record_read_text(r, show, sizeof show);
    const int grid = int(show_record_read_int(r));
    if (!Controller::exists() || id >= int(Controller::instance()->feeds().size())) return;
    const std::shared_ptr<DMXOutputEngine> engine = Controller::instance()->feeds()[size_t(id)]->dmxEngine();
    std::lock_guard<std::mutex> locked(engine->lock());
    DmxOutputSettings& s = engine->settings();
    s.enabled = enabled;
    s.intensity = intensity >= 0 && intensity <= 99 ? float(intensity) / 100.0f : 1.0f;
    s.protocol = DmxProtocol(protocol);
    s.start_universe = start_universe;
    engine->setFixtureType(QString::fromUtf8(type));
    s.width = width;
    s.height = height;
    s.start_address = start_address;
    s.spacing = spacing;
    s.advanced = advanced;
    engine->setShowFile(QString::fromUtf8(show), grid);
    engine->setResizePending();
}

bool load_capture_status() {
    const CaptureStatusRecords r = records();
    return load_media_server_status_file(status_file, &r) == 1;
}

bool save_capture_status() { return save_capture_status_file(status_file, records()) == 1; }

}  // namespace ScreenCapture
