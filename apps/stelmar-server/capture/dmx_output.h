#pragma once
// A screen-capture feed's DMX output: the feed's picture as LED pixels, laid out as a grid of
// width x height pixels from a start address with a spacing, each pixel a run of channels named by
// its pixel type ("RGB"), or as the heads of a pixel-map grid of a console show file, sent as
// Art-Net or sACN. Every engine is processed every 50 ms on the "DMX Thread".
#include "apps/stelmar-server/capture/show_grid.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ScreenCapture {

enum class DmxProtocol { ArtNet = 0, Sacn = 1, Polvane = 2 };
// Universes one engine sends at most: Art-Net and sACN output reach universe 63.
constexpr int max_output_universes = 64;
// The simple layout's widest and tallest grid: the setup dialog's range.
constexpr int max_pixel_grid = 1000;

// An intensity as a whole percentage, cut toward zero: 0.575 is 57. An intensity set from a
// percentage reads back as that percentage (0.57 stored as a float is a hair below it).
int intensity_percent(float intensity);

struct DmxOutputSettings {
    bool enabled = false;
    float intensity = 1.0f;
    DmxProtocol protocol = DmxProtocol::ArtNet;
    int start_universe = 0;
    QString fixture_type = QStringLiteral("RGB");
    int width = 0;
    int height = 0;
    int start_address = 0;
    int spacing = 0;
    // The layout from a grid of a show file instead of the simple grid.
    bool advanced = false;
    QString show_file;
    int grid_number = 0;
};

class DMXOutputEngine : public QObject {
    Q_OBJECT
public:
    DMXOutputEngine();
    ~DMXOutputEngine() override;

    std::mutex& lock() { return mutex_; }
    // Under lock(): the settings; changing them rebuilds the layout at the next pass.
    DmxOutputSettings& settings() { return settings_; }
    void setResizePending() { resize_pending_ = true; }
    // False (nothing changed) for an empty text or one with a letter outside "RGBWADSX".
    bool setFixtureType(const QString& type);
    // Under lock(): the advanced layout's show file and grid, read again at the next pass.
    void setShowFile(const QString& path, int gridNumber);
    // The error flag and text of the last status.
    std::pair<bool, QString> status();
    int universeCount();
    // The layout's size: the loaded grid's when advanced.
    int layoutWidth() const;
    int layoutHeight() const;
    // One pass, with lock() held: lay out the picture and send it.
    void processTick();
    // The data of the last pass (tests).
    std::vector<uint8_t> buffer();

signals:
    void messageChanged(bool error, QString message);

public slots:
    void updatePixmap(QPixmap p, QRect area);
    // Reads the grid of the show file (normally from the pass itself, with lock() held).
    void loadShowfile();

private:
    void setStatus(bool error, const QString& text);
    bool checkUniverseConflicts();
    void writeSimplePixel(int x, int y, QRgb colour);
    void writeGridPixel(const GridPixel& pixel, QRgb colour);
    void writeHeadDefaults();
    bool updateBufferSize();
    void send();

    std::mutex mutex_;
    DmxOutputSettings settings_;
    bool dimmer_only_ = false;
    bool resize_pending_ = true;
    std::vector<uint8_t> buffer_;
    int universes_ = 0;
    int universes_sent_ = 0;
    QImage image_;
    QString status_;
    bool status_error_ = false;
    size_t status_hash_ = 0;
    bool grid_loaded_ = false;
    bool halted_ = false;
    ShowGrid grid_;
};

// On the DMX thread: the protocol's sending socket, bound to the server's current interface and
// opened again once the server has moved to another; false while none can be had there.
// The USB interface needs no socket: its worker is started (in its output mode) instead.
bool open_dmx_protocol(DmxProtocol protocol);
// The socket open_dmx_protocol made (0 for none; tests).
int dmx_protocol_socket(DmxProtocol protocol);
// Closes the sockets and lets go of the USB interface.
void close_dmx_protocols();

// Starts the "DMX Thread" that runs every engine's pass every 50 ms; once per program run.
void start_dmx_engine_thread();
void stop_dmx_engine_thread();
// One pass over every engine (the thread's work; tests call it directly).
void process_all_dmx_engines();
// The 512 bytes last handed to the maker's USB interface.
const uint8_t* polvane_output_buffer();

}  // namespace ScreenCapture
