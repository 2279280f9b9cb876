// Core headers first: their records have fields named like Qt's keywords.
#include "core/engine/engine_tick.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/show_records.h"

#include "console/media/pixmap_options.h"

#include <QCoreApplication>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The eight floats of the grid record, in record order.
enum Option { top_option, left_option, width_option, height_option, intensity_option, red_option, green_option, blue_option };

// A level 0-1; a damaged value (NaN) reads as 0.
float unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }
// A fraction of the picture; 0 or less (and NaN) reads as the smallest, 1 %.
float extent(float v) { return v > 0 ? (v < 1 ? v : 1) : 0.01f; }

// A grid never used for the feed has width and height both 0.
bool never_fed(const Grid& g) { return g.feed_options[width_option] == 0 && g.feed_options[height_option] == 0; }

std::mutex options_map_mutex;
// Entries are never removed, so a pointer from forGrid() stays good while grids are deleted and
// made again; render targets keep such pointers.
std::map<int, std::unique_ptr<SmPixmapOptions>> options_map;

// Runs f on the grid under its read lock; the lock is given back before a missing grid is
// reported.
template <class F>
auto read_grid(int n, F f) {
    // The table entry is read only after the lock is taken, as the grid may be replaced before
    // that. f's result is returned by value, so nothing it returns should point into the grid.
    GridReadLocker lock(&grid_locks[n]);
    const Grid* g = grid_table[n];
    if (!g) {
        lock.unlock();
        throw SmPixmapGridDeletedException();
    }
    return f(*g);
}

// The counterpart for changes: f runs under the write lock, so it must not call anything that
// locks the same grid again.
template <class F>
void write_grid(int n, F f) {
    GridWriteLocker lock(&grid_locks[n]);
    Grid* g = grid_table[n];
    if (!g) {
        lock.unlock();
        throw SmPixmapGridDeletedException();
    }
    f(*g);
}

}  // namespace

// Null outside the feed's grids, but not for a missing grid: the options object is made anyway and
// its getters throw. The map's mutex is taken before the grid's lock, so a caller that already
// holds a grid lock could deadlock here.
SmPixmapOptions* SmPixmapOptions::forGrid(int grid) {
    if (grid < 1 || grid > pixmap_feed_grids) return nullptr;
    std::lock_guard<std::mutex> lock(options_map_mutex);
    std::unique_ptr<SmPixmapOptions>& options = options_map[grid];
    if (!options) {
        // Made while the grid cannot be replaced, then entered in the map.
        std::unique_ptr<SmPixmapOptions> made;
        {
            GridReadLocker hold(&grid_locks[grid]);
            made.reset(new SmPixmapOptions(grid));
        }
        options = std::move(made);
    }
    return options.get();
}

SmPixmapOptions::SmPixmapOptions(int grid) : grid_(grid) {
    // Made on the engine thread as well; its signal's receivers live with the windows.
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

// The answer can be out of date as soon as the lock is released, so callers still have to catch
// SmPixmapGridDeletedException from the getters.
bool SmPixmapOptions::gridExists() const {
    GridReadLocker lock(&grid_locks[grid_]);
    return grid_table[grid_] != nullptr;
}

// Not a pure read: the first call on a grid never fed also stores its starting values, without
// sending optionsChanged. That needs the write lock, which is taken only after the read lock has
// been given back.
bool SmPixmapOptions::isEnabled() {
    bool unused = false;
    const bool enabled = read_grid(grid_, [&unused](const Grid& g) {
        unused = never_fed(g);
        return (g.flags & grid_media_feed) != 0;
    });
    // A grid never used for the feed takes the whole output, once.
    if (unused) {
        write_grid(grid_, [](Grid& g) {
            // Tested again because another thread may have set the options between the two locks;
            // its values must not be overwritten.
            if (!never_fed(g)) return;
            g.feed_setting = int16_t(pixmap_whole_output);
            g.feed_options[width_option] = g.feed_options[height_option] = 1.0f;
        });
    }
    return enabled;
}

// A stored value out of range is pulled to the nearest layer, so 0 or a negative one reads as 1.
// The result is never 0, which the engine uses as its mark for a missing grid.
unsigned SmPixmapOptions::layer() const {
    return read_grid(grid_, [](const Grid& g) {
        const int v = g.feed_setting;
        return unsigned(v < 1 ? 1 : (v > int(pixmap_whole_output) ? int(pixmap_whole_output) : v));
    });
}

bool SmPixmapOptions::flipX() const { return read_grid(grid_, [](const Grid& g) { return (g.flags & grid_feed_flip_x) != 0; }); }
bool SmPixmapOptions::flipY() const { return read_grid(grid_, [](const Grid& g) { return (g.flags & grid_feed_flip_y) != 0; }); }

// The stored value as it is; the named getters limit it. The index is not checked and must be one
// of the Option values.
float SmPixmapOptions::option(int index) const {
    return read_grid(grid_, [index](const Grid& g) { return g.feed_options[index]; });
}

float SmPixmapOptions::top() const { return unit(option(top_option)); }
float SmPixmapOptions::left() const { return unit(option(left_option)); }
float SmPixmapOptions::width() const {
    return extent(option(width_option));
}
float SmPixmapOptions::height() const {
    return extent(option(height_option));
}
float SmPixmapOptions::intensity() const { return unit(option(intensity_option)); }
float SmPixmapOptions::red() const { return unit(option(red_option)); }
float SmPixmapOptions::green() const { return unit(option(green_option)); }
float SmPixmapOptions::blue() const { return unit(option(blue_option)); }

QSize SmPixmapOptions::size() const {
    return read_grid(grid_, [](const Grid& g) { return QSize(g.width, g.height); });
}

// The four values are read under one lock, so they belong to the same state of the grid. The
// translation applies to a point first and the scale after it: with width 0.5 and left 0.25, x
// becomes 2 * (x - 0.5), so x from 0 to 1 fills the view's -1 to 1. With left 0 the same width
// shows the middle, -0.5 to 0.5.
QMatrix4x4 SmPixmapOptions::matrix() const {
    struct Raw {
        float top, left, width, height;
    };
    const Raw r = read_grid(grid_, [](const Grid& g) {
        return Raw{g.feed_options[top_option], g.feed_options[left_option], g.feed_options[width_option],
                   g.feed_options[height_option]};
    });
    // The raw fractions, so a zoom field of 0 or less gives that scale rather than its reciprocal.
    auto reciprocal = [](float v) { return v > 0 ? 1.0f / v : v; };
    QMatrix4x4 m;
    m.scale(reciprocal(r.width), reciprocal(r.height));
    m.translate(-2.0f * unit(r.left), 2.0f * unit(r.top));
    return m;
}

// The bit is changed under the write lock, so changes to other flags at the same time are not
// lost. The signal goes out after the lock is released, so a receiver can call the getters.
void SmPixmapOptions::setFlag(uint32_t bit, bool on) {
    write_grid(grid_, [bit, on](Grid& g) { g.flags = on ? g.flags | bit : g.flags & ~bit; });
    Q_EMIT optionsChanged();
}

void SmPixmapOptions::setOption(int index, float value) {
    write_grid(grid_, [index, value](Grid& g) { g.feed_options[index] = value; });
    Q_EMIT optionsChanged();
}

void SmPixmapOptions::setEnabled(bool on) { setFlag(grid_media_feed, on); }
void SmPixmapOptions::setFlipX(bool on) { setFlag(grid_feed_flip_x, on); }
void SmPixmapOptions::setFlipY(bool on) { setFlag(grid_feed_flip_y, on); }

// A layer out of range is ignored without a signal, unlike the fractions, which are limited and
// stored.
void SmPixmapOptions::setLayer(unsigned layer) {
    if (layer < 1 || layer > pixmap_whole_output) return;
    write_grid(grid_, [layer](Grid& g) { g.feed_setting = int16_t(layer); });
    Q_EMIT optionsChanged();
}

void SmPixmapOptions::setTop(float v) { setOption(top_option, unit(v)); }
void SmPixmapOptions::setLeft(float v) { setOption(left_option, unit(v)); }
// extent() gives a value above 0 even for 0 or NaN, so a grid set here can no longer count as
// never fed, and isEnabled() will not reset it.
void SmPixmapOptions::setWidth(float v) { setOption(width_option, extent(v)); }
void SmPixmapOptions::setHeight(float v) { setOption(height_option, extent(v)); }
void SmPixmapOptions::setIntensity(float v) { setOption(intensity_option, unit(v)); }
void SmPixmapOptions::setRed(float v) { setOption(red_option, unit(v)); }
void SmPixmapOptions::setGreen(float v) { setOption(green_option, unit(v)); }
void SmPixmapOptions::setBlue(float v) { setOption(blue_option, unit(v)); }

SmPixmapHead::SmPixmapHead() : frame_(engine::engine_output_frame()), channel_count_(engine::engine_output_channel_count()) {}

// Locks the grid anew for each cell and copies the channel numbers out, so write() needs no lock.
// After an exception the colour and intensity numbers are still those of the cell before, so
// write() may follow only a call that succeeded.
void SmPixmapHead::at(SmPixmapOptions& options, int x, int y) {
    const int n = options.gridNumber();
    GridReadLocker lock(&grid_locks[n]);
    const Grid* g = grid_table[n];
    if (!g) {
        lock.unlock();
        throw SmPixmapGridDeletedException();
    }
    head_ = first_ = 0;
    // Cells are stored row by row: on a grid 4 wide, x 1 and y 2 is cell 9.
    const GridCell* cell = x < 0 || y < 0 || x >= g->width || y >= g->height || !g->cells
                               ? nullptr
                               : &g->cells[size_t(x) + size_t(y) * g->width];
    // A head whose first channel lies above the output's channel count is invalid, but one with
    // first channel 0 passes; applyPicture() skips it by firstChannel().
    if (!cell || cell->head >= head_lookup_size || head_lookup_table[cell->head] > channel_count_) {
        lock.unlock();
        throw SmPixmapInvalidHeadException();
    }
    head_ = cell->head;
    first_ = head_lookup_table[cell->head];
    red_ = cell->colour[0];
    green_ = cell->colour[1];
    blue_ = cell->colour[2];
    intensity_ = cell->intensity;
}

// Channels count from 1, so channel 1 is frame_[0]. Channel 0 means the head has none, and it is
// dropped like one above the count.
void SmPixmapHead::put(uint32_t channel, uint8_t value) {
    if (channel && channel <= channel_count_ && frame_) frame_[channel - 1] = value;
}

// With a colour channel the level is already in the colours, so intensity goes to 255 to avoid
// dimming twice; a black picture therefore leaves it at 255 with the colours at 0. A head with
// intensity alone gets the mean: 200, 100 and 30 give 110.
void SmPixmapHead::write(uint8_t red, uint8_t green, uint8_t blue) {
    if (red_ || green_ || blue_) {
        if (intensity_) put(intensity_, 255);
        if (red_) put(red_, red);
        if (green_) put(green_, green);
        if (blue_) put(blue_, blue);
    } else if (intensity_) {
        put(intensity_, uint8_t((unsigned(red) + green + blue) / 3));
    }
}
