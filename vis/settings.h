#pragma once
// The one set of visualiser options every view, the stage plot and the console's visualiser box
// share: what to draw, how bright, the camera projection, the source shown, how focusing finds its
// base. Values the console keeps with the show are written back to its copy only when a slot is
// told so (updateVosk), so the per-tick copy from the console never echoes back.
#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>

namespace Vis {

using RenderOptions = uint32_t;
// One or more bits of the render-option word.
using RenderOption = uint32_t;
// What a paperwork report holds: plots by kind, patch sheets and their order.
enum ReportOption : uint32_t {
    FixtureSheet = 0x0001,
    SortByHeadNumber = 0x0002,
    DimmerSheet = 0x0004,
    PatchSheets = 0x0010,
    RiggingSheet = 0x0020,
    HeadNumberPlots = 0x0100,
    DmxNumberPlots = 0x0200,
    PositionPlots = 0x0400,
    RiggingPlots = 0x0800,
    FrontViewPlots = 0x1000,
    Plots = 0x8000,
};
Q_DECLARE_FLAGS(ReportOptions, ReportOption)
using ProjectionType = int32_t;
using Source = uint16_t;
// What a 3D view shows: the console's output or one of its previews.
enum : Source { SourceOutput = 0, SourceBlindProgrammer = 1, SourcePlayback = 2, SourceNextGo = 3, SourceProgrammerOnly = 4 };
using FocusBaseType = uint8_t;
using ConnectionState = int32_t;
// Where the stand-alone visualiser stands against the consoles (-1 before the first check).
enum : ConnectionState { NoConsole = 0, Connecting = 1, GrabbingShow = 2, Synced = 3, ShowFromFile = 4 };

class Settings : public QObject {
    Q_OBJECT
public:
    explicit Settings(QObject* parent = nullptr);
    // The console's visualiser: whenever the show is no Pellix one. The stand-alone one (its
    // heartbeat checks the connection): only while synced to a console, whose live output it shows.
    bool isLivePreviewEnabled() const;

    RenderOptions renderOptions = 0;
    float beamBrightness = 0;
    float roomBrightness = 0;
    ReportOptions reportOptions;
    FocusBaseType focusBaseType = 0;
    FocusBaseType previousFocusBaseType = 0;
    uint32_t focusBasePalette = 0;
    uint8_t DMXCameraEnabled = 0;
    ProjectionType projection = 0;
    ProjectionType savedProjection = 0;
    Source source = SourceOutput;
    ConnectionState connectionState = -1;
    QString connectionInfo;
    uint32_t quadNumChans = 0;
    uint8_t reduceGPUQueue = 0;
    uint8_t isPellix = 0;
    uint8_t showSourceMenu = 1;

Q_SIGNALS:
    void renderOptionsChanged(uint32_t options);
    void beamBrightnessChanged(float value);
    void roomBrightnessChanged(float value);
    void focusBaseTypeChanged(uint8_t type);
    void focusBasePaletteChanged(uint palette);
    void DMXCameraEnabledChanged(bool on);
    void resetCamera();
    void reportOptionsChanged(Vis::ReportOptions options);
    void projectionChanged(int32_t projection);
    void sourceChanged(uint16_t source);
    void allSettingsReset();
    void connectionStateChanged(int32_t state, const QString& info);
    void livePreviewEnabledChanged(bool on);
    void splitPreviewRequested(bool enable);
    void startReducedGPUQueue();
    void reduceGPUQueueChanged(bool on);
    void isPellixChanged(bool on);
    void showSourceMenuChanged(bool on);

public Q_SLOTS:
    void setRenderOptions(uint32_t options, uint32_t mask = 0xffff);
    void setRenderOption(Vis::RenderOption option, bool on);
    void setReportOptions(Vis::ReportOptions options);
    void setQuadNumChans(uint32_t n) { quadNumChans = n; }
    void setDMXCameraEnabled(bool on);
    void DMXCameraOn(int32_t projection);
    void DMXCameraOff();
    void resetReduceGPUQueue();
    void reset();
    void requestSplitPreview(bool enable) { Q_EMIT splitPreviewRequested(enable); }
    void setReduceGPUQueue();
    void setIsPellix(bool on);
    void setProjection(int32_t projection, bool updateVosk = true);
    void setSource(uint16_t source, bool updateVosk = true);
    void resetVisualiser(bool updateVosk = true);
    void setBeamBrightness(float value, bool updateVosk = true);
    void setRoomBrightness(float value, bool updateVosk = true);
    void setFocusBaseType(uint8_t type);
    void toggleFocusBaseType();
    void setFocusBasePalette(uint32_t palette);
    // The program's heartbeat pass and connection state (quillon-vis); nothing in the console.
    void checkConnectionState();
    void checkLivePreview() { Q_EMIT livePreviewEnabledChanged(isLivePreviewEnabled()); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void storeFocusBaseType(uint8_t type);
    // The program's heartbeat (quillon-vis): runs checkConnectionState every 40 ms.
    int heartbeatTimer = 0;
};

}  // namespace Vis

Q_DECLARE_OPERATORS_FOR_FLAGS(Vis::ReportOptions)

// The shared settings, made when none is live; true while one is.
std::shared_ptr<Vis::Settings> vis_get_settings();
bool vis_settings_exists();
// The GUI ticks come slowly: the views keep fewer frames in flight (nothing without settings).
int vis_reduce_gpu_queue();
