#pragma once
// One screen-capture feed: a rectangle of one screen grabbed at a fixed rate, scaled to its output
// size and offered to consoles as an MSEX video source.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QScreen;

namespace ScreenCapture {

class DMXOutputEngine;

class Feed : public QObject {
    Q_OBJECT
public:
    // A feed placed on the first screen: 200 pixels in from each edge, output 64 high with its
    // width fitted, 5 frames a second.
    explicit Feed(QObject* parent);
    // Only the initial values with this id; a loaded record configures the rest.
    explicit Feed(uint id);
    ~Feed() override;

    uint id() const { return id_; }
    QString name() const { return name_; }
    int screen() const { return screen_; }
    QRect captureArea() const { return area_; }
    bool keepAspectRatio() const { return keep_aspect_; }
    int outputWidth() const { return output_width_; }
    int outputHeight() const { return output_height_; }
    uint framesPerSecond() const { return fps_; }
    // What went wrong with the last streamed frame and the measured rate.
    enum Error { ImageTooBig = 1, FpsTooLow = 2 };
    Q_DECLARE_FLAGS(Errors, Error)
    Errors errors() const { return errors_; }
    // Streamed frames a second, over the last 30 intervals between them.
    uint actualFps() const { return actual_fps_; }
    // Frames are being streamed: the last one went out less than a second ago.
    bool isActive() const { return active_; }
    bool useBilinearScaling() const { return bilinear_; }

    // The feed's DMX output, made on first use and fed the feed's pictures.
    std::shared_ptr<DMXOutputEngine> dmxEngine();
    bool dmxEnabled();
    // The output's intensity as a whole percentage, cut toward zero.
    int dmxIntensity();

    QScreen* qScreen() const;
    QSize screenPixelSize() const;
    // The capture area grabbed from the desktop; null without a screen.
    QPixmap grabArea() const;

// The signals and slots in the order of the feed's meta-object.
signals:
    void idChanged(uint id);
    void nameChanged(QString n);
    void screenChanged(int screen);
    void captureAreaChanged(QRect area);
    void keepAspectRatioChanged(bool b);
    void outputWidthChanged(int w);
    void outputHeightChanged(int h);
    bool useBilinearScalingChanged(bool b);
    void framesPerSecondChanged(uint fps);
    void actualFPSChanged(uint fps);
    void isActiveChanged(bool isActive);
    void errorsChanged(Errors errors);
    void pixmapChanged(QPixmap pixmap, QRect captureArea);
    void newImage(uint feedId, QImage img);

public slots:
    void setId(uint id);
    void setName(QString n);
    // The whole area at once, as the geometry editor asks for it: refused unless it lies on the screen.
    void setCaptureArea(QRect area);
    void setCaptureAreaUnchecked(int x, int y, int w, int h);
    // Each refused (nothing changes, nothing is emitted) when the area would leave the screen.
    void setAreaX(int x);
    void setAreaY(int y);
    void setAreaW(int w);
    void setAreaH(int h);
    void setKeepAspectRatio(bool b);
    void setOutputWidth(int w);
    void setOutputHeight(int h);
    void setFramesPerSecond(uint fps);
    // The requested rate becomes 0 with the timer left running, so that setting the previous rate
    // again starts a fresh timer.
    void resetFps();
    void setUseBilinearScaling(bool b);
    void setDmxEnabled(bool s);
    // i / 100 for i from 0 to 99, full for any other value.
    void setDmxIntensity(int i);
    void setScreen(int screen);
    void setTimerId(int t);
    // After each image converted for a stream, sent or not: the rate and the active state.
    void frameSent();
    void setError(Error error, bool on);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void fitHeight();
    void fitWidth();

    uint id_ = 0;
    QRect area_{QPoint(0, 0), QPoint(-1, -1)};
    int output_width_ = -1;
    int output_height_ = -1;
    uint fps_ = 0;
    int screen_ = -1;
    int timer_id_ = 0;
    QString name_;
    bool keep_aspect_ = true;
    bool bilinear_ = true;
    Errors errors_;
    uint actual_fps_ = 0;
    bool active_ = false;
    uint64_t last_sent_ms_ = 0;
    std::vector<uint32_t> intervals_;   // a ring of the last frame intervals
    size_t ring_position_ = 0;
    static constexpr size_t ring_size = 30;
    std::shared_ptr<DMXOutputEngine> dmx_engine_;
};

}  // namespace ScreenCapture

Q_DECLARE_OPERATORS_FOR_FLAGS(ScreenCapture::Feed::Errors)
