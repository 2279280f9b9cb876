// The Art-Net headers come before Qt's, whose "slots" keyword they use as a name.
#include "core/output/artnet.h"
#include "core/output/output_seams.h"

#include "media/src/pixmap_output.h"
#include "core/services/data_paths.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <cstring>

namespace {

// Art-Net port addresses have 15 bits, so 32767 is the last one.
constexpr uint32_t highest_port_address = 32767;

QString float_text(float x) { return QString::number(double(x), 'g', 6); }

// The most pixels a fixture starting at this universe and channel holds before the port
// addresses run out.
uint64_t pixel_capacity(uint32_t universe, uint32_t offset) {
    // This guard also keeps the unsigned subtractions below from wrapping round.
    if (universe > highest_port_address || offset > 510) return 0;
    // Whole pixels of three channels only, so a full universe counts 170. Universe 32766 from
    // channel 6 gives 168 + 170 = 338.
    return (512 - offset) / 3 + uint64_t(highest_port_address - universe) * (512 / 3);
}

// Halves go towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2.
int round_half_up(float x) { return int(std::floor(x + 0.5f)); }

// Unsigned decimal, 0 for anything else (letters, a sign, more than 32 bits).
uint32_t unsigned_field(const QString& text) {
    bool ok = false;
    const uint u = text.toUInt(&ok);
    return ok ? uint32_t(u) : 0;
}

// Unreadable text becomes 0, which the Pixmap checks refuse for a width or height but accept for a
// left or top position.
float float_field(const QString& text) {
    bool ok = false;
    const float x = text.toFloat(&ok);
    return ok ? x : 0.0f;
}

}  // namespace

// For the two half-open rules only: CLOSED compares the integer members, which this constructor
// does not set from its arguments.
RangedValue::RangedValue(const char* label, float value, float lower, float upper, Rule rule)
    : label_(label), rule_(rule), value_f_(value), lower_f_(lower), upper_f_(upper) {}

RangedValue::RangedValue(const char* label, uint64_t value, uint64_t lower, uint64_t upper)
    : label_(label), rule_(CLOSED), value_u_(value), lower_u_(lower), upper_u_(upper) {}

// A value that is not a number fails both float rules.
bool RangedValue::accepted() const {
    switch (rule_) {
    case HALF_OPEN_ABOVE: return value_f_ >= lower_f_ && value_f_ < upper_f_;
    case HALF_OPEN_BELOW: return value_f_ > lower_f_ && value_f_ <= upper_f_;
    case CLOSED: return value_u_ >= lower_u_ && value_u_ <= upper_u_;
    }
    return false;
}

QString RangedValue::rangeText() const {
    switch (rule_) {
    case HALF_OPEN_ABOVE: return QString("%1 <= x < %2").arg(float_text(lower_f_), float_text(upper_f_));
    case HALF_OPEN_BELOW: return QString("%1 < x <= %2").arg(float_text(lower_f_), float_text(upper_f_));
    case CLOSED: return QString("%1 <= x <= %2").arg(lower_u_).arg(upper_u_);
    }
    return {};
}

bool RangedValue::check(const QString& name) const {
    if (accepted()) return true;
    const QString value = rule_ == CLOSED ? QString::number(value_u_) : float_text(value_f_);
    // The finished text goes through "%s", so a percent sign inside it is not taken as a format.
    media_log(LogCategory::E, "%s",
              qPrintable(QString("%1: %2 %3 outside the valid range %4").arg(name, label_, value, rangeText())));
    return false;
}

// Turns fractions of the frame into pixels: in a frame 1920 wide, left 0.25 and width 0.5 give x
// 480 and width 960.
QRect PixmapArea::pixelRect(int w, int h) const {
    return QRect(round_half_up(float(w) * float(left)), round_half_up(float(h) * float(top)),
                 round_half_up(float(w) * float(width)), round_half_up(float(h) * float(height)));
}

QRect flip_rect_vertically(const QRect& rect, int frame_height) {
    QRect r = rect;
    // QRect's bottom is the last row inside, hence the -1. In a frame of 100 rows, rows 10 to 29
    // become 70 to 89. Both edges are taken from rect, as r is already changed by the first call.
    r.setTop(frame_height - 1 - rect.bottom());
    r.setBottom(frame_height - 1 - rect.top());
    return r;
}

Pixmap::Pixmap(const QString& name, float left, float top, float width, float height, uint32_t fixture_width,
               uint32_t fixture_height, uint32_t universe_, uint32_t offset) {
    using R = RangedValue;
    // Each check stands to the left of "&& ok", so it runs and logs even after an earlier one
    // failed; one load then reports all the bad fields of a line. A position may be 0 but not 1, a
    // size may be 1 but not 0.
    bool ok = R("pixmap left side", left, 0, 1, R::HALF_OPEN_ABOVE).check(name);
    ok = R("pixmap top side", top, 0, 1, R::HALF_OPEN_ABOVE).check(name) && ok;
    ok = R("pixmap width", width, 0, 1, R::HALF_OPEN_BELOW).check(name) && ok;
    ok = R("pixmap height", height, 0, 1, R::HALF_OPEN_BELOW).check(name) && ok;
    ok = R("pixmap fixture width", uint64_t(fixture_width), 1, 4294967295u).check(name) && ok;
    ok = R("pixmap fixture height", uint64_t(fixture_height), 1, 4294967295u).check(name) && ok;
    ok = R("universe", uint64_t(universe_), 0, 10000).check(name) && ok;
    ok = R("channel offset", uint64_t(offset), 0, 510).check(name) && ok;
    // Tested only when the single values are in range, since the capacity depends on a valid
    // universe and offset. The product of two 32-bit sides fits in 64 bits.
    if (ok)
        ok = R("pixmap fixture size", uint64_t(fixture_width) * fixture_height, 1, pixel_capacity(universe_, offset))
                 .check(name);
    if (!ok) return;
    area = PixmapArea{fixture_width, fixture_height, double(left), double(top), double(width), double(height)};
    universe = universe_;
    channel_offset = offset;
}

void PixmapLayout::load(const QString& file_name) {
    QFile file(file_name);
    // A file that cannot be opened adds nothing and logs nothing, so reloadFrom then goes on with
    // an empty layout.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream in(&file);
    QStringList lines;
    while (!in.atEnd()) lines << in.readLine();
    loadLines(lines);
}

void PixmapLayout::loadLines(const QStringList& lines) {
    int number = 0;
    for (const QString& line : lines) {
        // Counts comments and skipped lines too, so that the number in a log message matches the
        // line in the file.
        ++number;
        if (line.startsWith('#')) continue;
        const QStringList f = line.split(',');
        // Fields in order: universe, channel offset, fixture width, fixture height, left, top,
        // width, height. For example, "0,0,10,5,0,0,0.5,1" maps the left half of the picture to 10
        // x 5 pixels. A line with another number of fields is passed over silently.
        if (f.size() != 8) continue;
        Pixmap p(QString("line %1").arg(number), float_field(f[4]), float_field(f[5]), float_field(f[6]),
                 float_field(f[7]), unsigned_field(f[2]), unsigned_field(f[3]), unsigned_field(f[0]),
                 unsigned_field(f[1]));
        if (p.isValid()) add(p);
    }
}

void PixmapLayout::add(const Pixmap& p) {
    pixmaps.push_back(p);
    uint64_t remaining = p.channelCount();
    uint32_t first = p.channel_offset;
    uint32_t universe = p.universe;
    uint32_t last_used = universe;
    while (remaining != 0) {
        // Both ends are inclusive and 511 is the last channel of a universe.
        uint32_t last = uint32_t(std::min<uint64_t>(remaining + first - 1, 511));
        // Trims the segment to whole pixels. With three channels per pixel, 600 channels from
        // offset 0 first fill 0 to 509, leaving two channels unused, and the other 90 go to 0 to
        // 89 of the next universe.
        if (!p.pixels_straddle) last -= (last - first + 1) % p.channels_per_pixel;
        // The stored index is the pixmap's place in pixmaps; sendFrame uses it to find the
        // matching image.
        segments[universe].push_back(PixmapSegment{p, pixmaps.size() - 1, universe, first, last});
        last_used = universe;
        remaining -= uint64_t(last) + 1 - first;
        first = 0;
        ++universe;
    }
    if (last_used > highest_universe) highest_universe = last_used;
}

std::vector<std::pair<PixmapSegment, PixmapSegment>> PixmapLayout::findOverlaps() const {
    std::vector<std::pair<PixmapSegment, PixmapSegment>> found;
    for (const auto& [universe, list] : segments) {
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const PixmapSegment& a = list[i];
                const PixmapSegment& b = list[j];
                // Touching is not overlapping: 0-29 and 30-59 pass, 0-29 and 29-58 clash. The
                // second test catches a segment that starts earlier and reaches in, such as 0-89
                // against 30-59.
                const bool first_inside = a.first <= b.first && b.first <= a.last;
                const bool last_reaches = b.last >= a.first && (b.last <= a.last || b.first <= a.first);
                if (first_inside || last_reaches) found.emplace_back(a, b);
            }
        }
    }
    return found;
}

PixmapOutput::~PixmapOutput() { clear(); }

void PixmapOutput::reload() { reloadFrom(QStringLiteral("pixmaps.csv")); }   // in the working folder

void PixmapOutput::reloadFrom(const QString& file_name) {
    // The old layout goes first, so a rejected file leaves no pixmaps at all rather than the
    // previous ones.
    clear();
    PixmapLayout loaded;
    loaded.load(file_name);
    if (!loaded.findOverlaps().empty()) {
        media_log(LogCategory::E, "Pixmaps overlapped. Rejecting new settings");
        return;
    }
    layout_ = std::move(loaded);
    publish(layout_.pixmaps);
}

void PixmapOutput::clear() {
    // Users are called through plain pointers, also from the destructor, so each must still exist
    // when this object is destroyed.
    for (PixmapUser* user : users_) user->setPixmaps({});
    layout_ = PixmapLayout{};
}

void PixmapOutput::publish(const std::vector<Pixmap>& pixmaps) {
    for (const Pixmap& p : pixmaps)
        media_log(LogCategory::I, "Pixmap uni %u[%u] pix %ux%u pos (%.3f,%.3f %.3fx%.3f)", p.universe, p.channel_offset,
                  p.area.fixture_width, p.area.fixture_height, p.area.left, p.area.top, p.area.width, p.area.height);
    for (PixmapUser* user : users_) user->setPixmaps(pixmaps);
}

const char* pixmap_image_format_name(int format) {
    // Follows the order of QImage::Format from 0, since the format number is the array index;
    // later formats print as "?".
    static const char* const names[] = {
        "Format_Invalid", "Format_Mono", "Format_MonoLSB", "Format_Indexed8", "Format_RGB32", "Format_ARGB32",
        "Format_ARGB32_Premultiplied", "Format_RGB16", "Format_ARGB8565_Premultiplied", "Format_RGB666",
        "Format_ARGB6666_Premultiplied", "Format_RGB555", "Format_ARGB8555_Premultiplied", "Format_RGB888",
        "Format_RGB444", "Format_ARGB4444_Premultiplied"};
    return format >= 0 && format < 16 ? names[format] : "?";
}

void PixmapOutput::sendFrame() {
    if (layout_.pixmaps.empty() || !source_) return;
    std::vector<QImage> images;
    images.reserve(layout_.pixmaps.size());
    // All images are collected and checked before anything is sent, so one with a wrong format
    // stops the whole frame, not just its own fixture.
    for (const Pixmap& p : layout_.pixmaps) {
        QImage image = source_->pixmapImage(p);
        const QImage::Format f = image.isNull() ? QImage::Format_Invalid : image.format();
        // These three formats store 32-bit QRgb pixels, which the cast in the copy loop depends
        // on. A null image was mapped to Format_Invalid and fails here too.
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) {
            media_log(LogCategory::E, "Wrong pixmap image format %s", pixmap_image_format_name(int(f)));
            return;
        }
        images.push_back(std::move(image));
    }
    // Sets all the host bits of the address, which makes it the subnet's broadcast address.
    const uint32_t destination = ~output_engine.subnet_mask | output_engine.ip_address;
    uint8_t buffer[512];
    for (const auto& [universe, list] : layout_.segments) {
        // Cleared for each universe so that channels without a pixel go out as 0 and not with the
        // previous universe's values.
        std::memset(buffer, 0, sizeof buffer);
        for (const PixmapSegment& s : list) {
            const Pixmap& p = s.pixmap;
            const QImage& image = images[s.index];
            uint64_t skip = 0;
            // Counts the pixels already placed in earlier universes. From offset 500 at three
            // channels per pixel, the second universe starts at pixel 4 and the third at 4 + 170 =
            // 174.
            if (universe > p.universe) skip += (512 - p.channel_offset) / p.channels_per_pixel;
            if (universe >= p.universe + 2) skip += uint64_t(universe - p.universe - 1) * (512 / p.channels_per_pixel);
            // The source answers at fixture size; a smaller image ends the segment where it ends.
            const uint64_t width = p.area.fixture_width;
            if (uint64_t(image.width()) != width) continue;
            const uint64_t available = width * uint64_t(image.height());
            uint64_t k = skip;
            // Pixels run row by row from the top: with width 10, pixel 23 is row 2, column 3.
            for (uint32_t pos = s.first; pos < s.last && k < available; pos += p.channels_per_pixel, ++k) {
                const QRgb c = reinterpret_cast<const QRgb*>(image.constScanLine(int(k / width)))[k % width];
                buffer[pos + p.red_offset] = uint8_t(qRed(c));
                buffer[pos + p.green_offset] = uint8_t(qGreen(c));
                buffer[pos + p.blue_offset] = uint8_t(qBlue(c));
            }
        }
        // Sent once all segments of the universe are in the buffer, so fixtures sharing a universe
        // go out together and do not blank each other.
        send_artnet_dmx_universe(buffer, destination, uint16_t(universe & 0xFFFF), 0, false);
    }
}
