#pragma once
// The shader renderer's tuning values: 25 numbers and 10 switches with their names, defaults,
// editor ranges and the placeholder names shader sources use for them. `RenderConfig` holds the
// current values and announces every change; the process reaches one only through
// vis_render_config(), empty unless a program makes one (the defaults are in force then).
#include <atomic>
#include <cstdint>
#include <memory>

#include <QObject>
#include <QString>

namespace Vis {

enum ConfigFloat : int {
    BeamAttenuationFactor, BeamBrightnessFactor, BeamDirectionConstant, BeamDirectionFactor, BeamMaxDistance,
    BeamShadowBiasFactor, MultiElementConstant, MultiElementFactor, BeamNoiseConstant, BeamNoiseFactor, BeamNoiseSize,
    BeamSamples, BeamTextureSizeScale, BeamTonemapConstant, FocusLineMarkSize, FocusLineSpeed, BeamsPerGlFinish,
    LensBlurIterations, LensBlurMergeFactor, NoiseSpeed, ProjectionBrightness, ProjectionDirectionConstant,
    ProjectionDirectionFactor, ProjectionShadowBiasFactor, WallThickness, ConfigFloatCount
};
enum ConfigBool : int {
    RenderLensBlur, RenderBeams, RenderDepthsFirst, RenderLenses, RenderObjects, RenderProjections, RenderRoomSides,
    RenderSelectionBlur, ShowDepthMap, ShowNormalMap, ConfigBoolCount
};

struct ConfigFloatInfo {
    const char* name;
    float defaultValue, lowerLimit, upperLimit, step;
    const char* placeholder;   // null: no shader refers to it
};
struct ConfigBoolInfo {
    const char* name;
    bool defaultValue;
    const char* placeholder;
};

extern const ConfigFloatInfo configFloatInfo[ConfigFloatCount];
extern const ConfigBoolInfo configBoolInfo[ConfigBoolCount];

class RenderConfig : public QObject {
    Q_OBJECT
public:
    explicit RenderConfig(QObject* parent = nullptr);

    // Read by the render thread while the GUI thread edits them.
    float floatValue(ConfigFloat c) const { return floats[c].load(std::memory_order_relaxed); }
    bool boolValue(ConfigBool b) const { return bools[b].load(std::memory_order_relaxed); }
    static QString floatDescription(ConfigFloat c);
    static QString boolDescription(ConfigBool b);

Q_SIGNALS:
    void floatValueChanged(Vis::ConfigFloat c, float value);
    void boolValueChanged(Vis::ConfigBool b, bool value);

public Q_SLOTS:
    void resetAll();
    // Stored as given: the table's ranges and steps serve editors only.
    void setFloatValue(Vis::ConfigFloat c, float value);
    void setBoolValue(Vis::ConfigBool c, bool value);
    // For editors that carry their parameter in the property "configFloat" or "configBool".
    void setFloatValueProp(double value);
    void setBoolValueProp(bool value);
    void resetFloat(Vis::ConfigFloat c);
    void resetBool(Vis::ConfigBool c);

private:
    std::atomic<float> floats[ConfigFloatCount] = {};
    std::atomic<bool> bools[ConfigBoolCount] = {};
};

// The process's configuration, or null.
std::shared_ptr<RenderConfig>& vis_render_config();
// The value in force: the configuration's when there is one, else the table's default.
float render_config_float(ConfigFloat c);

}  // namespace Vis

Q_DECLARE_METATYPE(Vis::ConfigFloat)
Q_DECLARE_METATYPE(Vis::ConfigBool)
