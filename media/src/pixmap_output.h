#pragma once
// LED pixel fixtures fed from rectangles of the output picture. pixmaps.csv in the data folder
// lists the rectangles, each with its fixture's size and the universe and channel it starts at;
// on every DMX tick each rectangle's picture at the fixture's resolution is sent as Art-Net.
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// A rectangle of the output (fractions of its size) and the resolution of the fixture it feeds.
struct PixmapArea {
    uint32_t fixture_width = 0;
    uint32_t fixture_height = 0;
    double left = 0, top = 0, width = 0, height = 0;

    // The output pixels the area covers in a frame of w x h pixels.
    QRect pixelRect(int w, int h) const;
};

// Top-down rectangle to the bottom-up one of GL frame buffers.
QRect flip_rect_vertically(const QRect& rect, int frame_height);

constexpr uint32_t invalid_pixmap_universe = 4294967295u;

// One value of a pixmap entry against its bounds, with the range text its message gives.
class RangedValue {
public:
    enum Rule { HALF_OPEN_ABOVE, HALF_OPEN_BELOW, CLOSED };   // l <= x < u, l < x <= u, l <= x <= u
    RangedValue(const char* label, float value, float lower, float upper, Rule rule);
    RangedValue(const char* label, uint64_t value, uint64_t lower, uint64_t upper);
    bool accepted() const;
    QString rangeText() const;
    // True when accepted; otherwise logs "<name>: <label> <value> outside the valid range <range>".
    bool check(const QString& name) const;

private:
    const char* label_;
    Rule rule_;
    float value_f_ = 0, lower_f_ = 0, upper_f_ = 0;
    uint64_t value_u_ = 0, lower_u_ = 0, upper_u_ = 0;
};

struct Pixmap {
    PixmapArea area;
    uint32_t universe = invalid_pixmap_universe;
    uint32_t channel_offset = 0;
    uint32_t channels_per_pixel = 3;
    bool pixels_straddle = false;
    uint32_t red_offset = 0, green_offset = 1, blue_offset = 2;

    Pixmap() = default;
    // Validates every value; each one out of range logs its own E line under name, and the
    // entry is then the invalid one. A fixture whose pixels would run past the highest Art-Net
    // port address (32767) is out of range too.
    Pixmap(const QString& name, float left, float top, float width, float height, uint32_t fixture_width,
           uint32_t fixture_height, uint32_t universe, uint32_t channel_offset);
    bool isValid() const { return universe != invalid_pixmap_universe; }
    // Channels the fixture takes, in 64 bits: a large fixture must not wrap to a small one.
    uint64_t channelCount() const { return uint64_t(area.fixture_width) * area.fixture_height * channels_per_pixel; }
};

// The part of one pixmap that falls into one universe; empty when last = first - 1.
struct PixmapSegment {
    Pixmap pixmap;
    size_t index = 0;   // the pixmap's place in the layout's list
    uint32_t universe = 0;
    uint32_t first = 0, last = 0;
    bool isEmpty() const { return last + 1 == first; }
};

struct PixmapLayout {
    std::map<uint32_t, std::vector<PixmapSegment>> segments;
    std::vector<Pixmap> pixmaps;
    uint32_t highest_universe = 0;

    // Reads the file; a file that cannot be opened leaves the layout empty.
    void load(const QString& file_name);
    void loadLines(const QStringList& lines);
    void add(const Pixmap& p);
    std::vector<std::pair<PixmapSegment, PixmapSegment>> findOverlaps() const;
};

class PixmapUser {
public:
    virtual ~PixmapUser() = default;
    virtual void setPixmaps(const std::vector<Pixmap>& pixmaps) = 0;
};

class PixmapImageSource {
public:
    virtual ~PixmapImageSource() = default;
    // The area at fixture resolution (RGB32 or ARGB32), or a null image.
    virtual QImage pixmapImage(const Pixmap& p) = 0;
};

class PixmapOutput {
public:
    PixmapOutput() = default;
    ~PixmapOutput();
    PixmapOutput(const PixmapOutput&) = delete;
    PixmapOutput& operator=(const PixmapOutput&) = delete;

    void addUser(PixmapUser* user) { users_.push_back(user); }
    void setImageSource(PixmapImageSource* source) { source_ = source; }
    // Rebuilds the layout from the data folder's pixmaps.csv.
    void reload();
    void reloadFrom(const QString& file_name);
    void clear();
    void publish(const std::vector<Pixmap>& pixmaps);
    // One frame: every universe with segments goes out as ArtDmx to the configured network.
    void sendFrame();
    const PixmapLayout& layout() const { return layout_; }

private:
    PixmapLayout layout_;
    std::vector<PixmapUser*> users_;
    PixmapImageSource* source_ = nullptr;
};

// The name of a QImage format number in messages ("?" above the classic sixteen).
const char* pixmap_image_format_name(int format);
