#pragma once
// The media feed's options of grids 1 to 10: which layer of the embedded player a grid takes its
// colours from, which part of the picture, mirrored or not, and its four levels. The options are
// fields of the show's grid record (saved with the grid); every get and set takes the grid's
// reader/writer lock, and a grid that is gone is reported by SmPixmapGridDeletedException.
// SmPixmapHead turns one pixel into the channel levels of one cell's head.
#include <QException>
#include <QMatrix4x4>
#include <QObject>
#include <QSize>
#include <atomic>
#include <cstdint>

// The grid of the options does not exist (never made, deleted, or being replaced).
class SmPixmapGridDeletedException : public QException {
public:
    void raise() const override { throw *this; }
    SmPixmapGridDeletedException* clone() const override { return new SmPixmapGridDeletedException(*this); }
};

// A cell outside the grid, or one whose head number or first channel is out of range.
class SmPixmapInvalidHeadException : public QException {
public:
    void raise() const override { throw *this; }
    SmPixmapInvalidHeadException* clone() const override { return new SmPixmapInvalidHeadException(*this); }
};

constexpr int pixmap_feed_grids = 10;   // grids 1-10 can take the feed
constexpr unsigned pixmap_whole_output = 10;   // layer 10: the whole output (9 the text layer)

class SmPixmapOptions : public QObject {
    Q_OBJECT
public:
    // The options of grid 1-10, made on first request and kept for the program's life; null for
    // another number. Any thread.
    static SmPixmapOptions* forGrid(int grid);

    int gridNumber() const { return grid_; }
    // Never throws.
    bool gridExists() const;

    // Everything below throws SmPixmapGridDeletedException when the grid is missing.
    // A grid never used for the feed (width and height both 0) reads as layer 10 and the whole
    // picture, and isEnabled has those values stored in its record on the options' own thread
    // (at once when called there); the answer is the bit as it is.
    bool isEnabled();
    unsigned layer() const;   // 1-8 media layers, 9 the text layer, 10 the whole output
    bool flipX() const;
    bool flipY() const;
    float top() const;
    float left() const;
    float width() const;
    float height() const;
    float intensity() const;
    float red() const;
    float green() const;
    float blue() const;
    QSize size() const;   // columns x rows
    // Projects the chosen layer into the grid's frame buffer: the sampled area fills it.
    QMatrix4x4 matrix() const;

    // Each emits optionsChanged() after the lock is released.
    void setEnabled(bool on);
    void setLayer(unsigned layer);   // outside 1-10: ignored
    void setFlipX(bool on);
    void setFlipY(bool on);
    void setTop(float v);
    void setLeft(float v);
    void setWidth(float v);
    void setHeight(float v);
    void setIntensity(float v);
    void setRed(float v);
    void setGreen(float v);
    void setBlue(float v);

Q_SIGNALS:
    void optionsChanged();

private:
    explicit SmPixmapOptions(int grid);
    void setFlag(uint32_t bit, bool on);
    void setOption(int index, float value);
    float option(int index) const;

    const int grid_;
};

// One cell's head as the feed writes it: the channels of the cell and the output frame.
class SmPixmapHead {
public:
    // On the engine's output frame (the engine thread).
    SmPixmapHead();
    // On another frame of count channels (channel n at byte n - 1).
    SmPixmapHead(uint8_t* frame, uint32_t count) : frame_(frame), channel_count_(count) {}

    // Takes cell (x, y) of the options' grid. Throws SmPixmapInvalidHeadException, with
    // firstChannel() 0, for a cell outside it or a head number or first channel out of range, and
    // SmPixmapGridDeletedException for a missing grid. No head, or one not patched: firstChannel() 0.
    void at(SmPixmapOptions& options, int x, int y);
    // Colour heads: intensity 255 and the three colours; intensity-only heads the mean of them.
    void write(uint8_t red, uint8_t green, uint8_t blue);

    uint32_t headNumber() const { return head_; }
    uint32_t firstChannel() const { return first_; }

private:
    void put(uint32_t channel, uint8_t value);

    uint32_t head_ = 0, first_ = 0;
    uint32_t intensity_ = 0, red_ = 0, green_ = 0, blue_ = 0;
    uint8_t* frame_ = nullptr;
    uint32_t channel_count_ = 0;
};
