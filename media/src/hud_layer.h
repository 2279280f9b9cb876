#pragma once
// The HUD's information panel at the left, centre or right of the output: the ten layers'
// thumbnails with level bars and audio meters, the selected layer's range and position, its DMX
// parameters with recent changes lit, a status line with clock, frame rate and position, the
// server's information lines, background job progress and, on request, the pixel-map outlines.
#include "media/src/output_mask.h"
#include "media/src/pixmap_output.h"
#include "media/src/playback_state.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <array>
#include <vector>

class LayerPersonality;

struct HUDProgress {
    unsigned done = 0, total = 0;
    QString text;
};

struct HUDLayerInfo {
    int index = 0;
    QImage thumbnail;
    float level = 0;
    QString name;
    unsigned in = 0, current = 0, out = 0, count = 0;
    bool audio = false;
    float left = -1, right = -1;
    int mediaMode = 0;
};

class HUDLayer : public Overlay, public PixmapUser {
    Q_OBJECT
public:
    static constexpr int no_layer_selected = 9999;
    explicit HUDLayer(const LayerContext& context);

    void setPosition(int position) { position_ = position; }
    int position() const { return position_; }
    void setPixelMapView(bool on) { pixel_map_view_ = on; }
    void setPlaybackStatus(LayerIndex layer, const PlaybackStatus& status, float level);
    void setAudioLevel(LayerIndex layer, bool present, float left, float right);
    void setMediaMode(LayerIndex layer, int mode);
    void setThumbnail(const QImage& picture, LayerIndex layer);
    void setInfoLine(int index, const QString& text);
    QString infoLine(int index) const { return index >= 0 && index < 4 ? info_[size_t(index)] : QString(); }
    void setProgress(const QString& status, bool alert, const HUDProgress& first, const HUDProgress& second);
    void setClock(const QString& text, int frameRate);
    bool selectLayer(int index);
    void showParameters(LayerPersonality* personality);
    void clearParameters();
    void updateEnabled();
    void setPixmaps(const std::vector<Pixmap>& pixmaps) override;

    // Layout read by tests: the line height and panel width.
    int lineHeight() const { return lh_; }
    int panelWidth() const { return bw_; }
    int parameterRows() const { return int(rows_.size()); }
    QString statusText() const;

    // The painting itself on an image of w x h, without GL.
    void paintInto(QPainter& painter, int w, int h);

protected:
    void paint(QPainter& painter) override;

private:
    struct Row {
        QString text;
        unsigned unchanged = 0;
        bool valid = true;
    };
    void paintParameters(QPainter& p, int a, int top);
    void paintStatusLine(QPainter& p, int a, int y);
    void paintProgress(QPainter& p, int a, int y);
    void paintTiles(QPainter& p, int a, int y);
    void paintLayerBar(QPainter& p, int a, int y, int c);

    int position_ = 0;
    bool pixel_map_view_ = false;
    QImage colour_bars_, in_marker_, out_marker_, position_marker_, logo_, no_audio_;
    std::array<QString, 4> info_;
    QString title_;
    std::vector<Row> rows_;
    QString progress_status_;
    bool alert_ = false;
    HUDProgress progress_[2];
    std::vector<QRectF> pixmap_rects_;
    QFont font_;
    QString header_;
    int lh_ = 0, tw_ = 0, bw_ = 9999, chars_ = 0;
    QString clock_;
    int frame_rate_ = 0;
    std::array<HUDLayerInfo, 10> layers_;
    std::array<int, 10> tile_x_{};
    int selected_ = no_layer_selected;
};
