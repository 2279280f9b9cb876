/*
 * Keeps the renderer's tuning tables and their current values, one atomic slot per enumerator of
 * `ConfigFloat` and `ConfigBool`. Full resets, single resets and editor signals all end in
 * setFloatValue() or setBoolValue(), which store first and then emit. Readers on other threads
 * load the atomics directly, while render_config_float() falls back to the table when no
 * configuration is installed. The tables are indexed by enumerator, so their order has to follow
 * the enums.
 */
#include "vis/render_config.h"

#include <QVariant>

namespace Vis {

// Rows are matched to `ConfigFloat` by position: row 4 is BeamMaxDistance, default 1500, editor
// range 1 to 5000 in steps of 100. A new enumerator needs its row at the same place; a missing one
// would shift the rows after it and leave the last zeroed, with a null name. A non-null
// placeholder makes a change rebuild the shader programs in `RenderWorker`.
const ConfigFloatInfo configFloatInfo[ConfigFloatCount] = {
    {"Beam Attenuation Factor", 1100, 1, 9999, 10, nullptr},
    {"Beam Brightness Factor", 40, 0.1f, 999, 1, nullptr},
    {"Beam Direction Constant", 1.0f, 0.001f, 99, 0.1f, "BEAM_DIRECTION_CONSTANT"},
    {"Beam Direction Factor", 0.5f, 0.001f, 99, 0.05f, "BEAM_DIRECTION_FACTOR"},
    {"Beam Max Distance", 1500, 1, 5000, 100, "BEAM_MAX_DISTANCE"},
    {"Beam Shadow Bias Factor", 1.0002f, 1, 2, 0.0005f, "BEAM_SHADOW_BIAS_FACTOR"},
    {"MultiElement Constant", 0.8f, 0.001f, 2, 0.05f, nullptr},
    {"MultiElement Factor", 10, 0.001f, 999, 0.5f, nullptr},
    {"Beam Noise Constant", 0.2f, 0.025f, 10, 0.05f, "BEAM_NOISE_CONSTANT"},
    {"Beam Noise Factor", 0.6f, 0.05f, 10, 0.05f, "BEAM_NOISE_FACTOR"},
    {"Beam Noise Size", 128, 1, 1024, 32, "BEAM_NOISE_SIZE"},
    {"Beam Samples", 12, 1, 64, 1, nullptr},
    {"Beam Texture Size Scale", 0.75f, 0.1f, 1, 0.05f, nullptr},
    {"Beam Tonemap Constant", 0.4f, 0.001f, 10, 0.01f, "TONEMAP_CONSTANT"},
    {"FocusLine Mark Size", 12, 1, 50, 1, "FOCUSLINE_MARK_SIZE"},
    {"FocusLine Speed", 70, 1, 500, 10, "FOCUSLINE_SPEED"},
    {"Beams per glFinish", 1, 1, 9999, 10, nullptr},
    {"Lens Blur Iterations", 2, 1, 10, 1, nullptr},
    {"Lens Blur Merge Factor", 1.5f, 0.5f, 5, 0.1f, "LENSBLUR_MERGE_FACTOR"},
    {"Noise Speed", 16, 1, 999, 0.5f, nullptr},
    {"Projection Brightness", 150, 1, 999, 5, "PROJECTION_BRIGHTNESS"},
    {"Projection Direction Constant", 0.2f, 0.01f, 10, 0.05f, "PROJECTION_DIRECTION_CONSTANT"},
    {"Projection Direction Factor", 1.0f, 0.01f, 10, 0.1f, "PROJECTION_DIRECTION_FACTOR"},
    {"Projection Shadow Bias Factor", 0.0007f, 0.00001f, 1, 0.0001f, "PROJECTION_SHADOW_BIAS_FACTOR"},
    {"Wall Thickness", 0.1f, 0.01f, 1, 0.05f, nullptr},
};

// Read from left to right in `ConfigBool` order, three to a line: ShowDepthMap is 8, the last
// entry of the third line.
const ConfigBoolInfo configBoolInfo[ConfigBoolCount] = {
    {"Render Lens Blur", true, nullptr},     {"Render Beams", true, nullptr},      {"Render Depths First", true, nullptr},
    {"Render Lenses", true, nullptr},        {"Render Objects", true, nullptr},    {"Render Projections", true, nullptr},
    {"Render Room Sides", true, nullptr},    {"Render Selection Blur", true, nullptr}, {"Show Depth Map", false, nullptr},
    {"Show Normal Map", false, nullptr},
};

RenderConfig::RenderConfig(QObject* parent) : QObject(parent) {
    // Queued connections look argument types up by name, so both spellings are registered, with
    // and without the namespace.
    qRegisterMetaType<ConfigFloat>("ConfigFloat");
    qRegisterMetaType<ConfigBool>("ConfigBool");
    qRegisterMetaType<ConfigFloat>("Vis::ConfigFloat");
    qRegisterMetaType<ConfigBool>("Vis::ConfigBool");
    // The atomics start at zero, so the defaults have to be stored before anyone reads them.
    resetAll();
}

QString RenderConfig::floatDescription(ConfigFloat c) {
    const char* text = "";
    switch (c) {
        case BeamAttenuationFactor: text = "Affects how far the beam travels before it has faded to 0"; break;
        case BeamBrightnessFactor:
            text = "Multiplied by the user Beam Brightness level, controlling how bright beams are before they are summed and tone-mapped";
            break;
        case BeamMaxDistance:
            text = "Any beams beyond this distance will be invisible.  This is emulating theattenuating effect of smoke and haze, causing "
                   "things further away to be darker";
            break;
        case MultiElementConstant:
        case MultiElementFactor:
            text = "Affects brightness of individual elements in multi element fixtures, also affect single element fixtures.";
            break;
        case BeamSamples: text = "How many samples are taken inside the beam.  More is slower, but better quality."; break;
        case BeamTextureSizeScale:
            text = "Scale factor of the texture on which beams are rendered. 1 makes it the same resolution as the scene.";
            break;
        case BeamTonemapConstant: text = "Affects how beams are HDR tone mapped."; break;
        case BeamsPerGlFinish: text = "How many beams to render before calling glFinish."; break;
        case NoiseSpeed: text = "Controls how fast random noise changes"; break;
        case ProjectionBrightness: text = "Controls how bright the projected gobos are, is multiplied by the user Beam Brightness."; break;
        case ProjectionShadowBiasFactor:
            text = "Prevents projections from shining through objects when lights are shining accross them. Setting too high may cause "
                   "other problems such as peter panning.";
            break;
        case WallThickness: text = "Thickness of surrounding walls.  Thicker walls may reduce shadow acne and other issues."; break;
        default: break;
    }
    return QString::fromLatin1(text);
}

QString RenderConfig::boolDescription(ConfigBool b) {
    if (b == RenderDepthsFirst) return QStringLiteral("Render depths before rendering scene.");
    if (b == ShowNormalMap) return QStringLiteral("Show normal map.  Used for debugging object vertices.");
    return {};
}

// Goes through the setters, so all 35 values are announced, even those already at their default.
void RenderConfig::resetAll() {
    for (int c = 0; c < ConfigFloatCount; ++c) setFloatValue(ConfigFloat(c), configFloatInfo[c].defaultValue);
    for (int b = 0; b < ConfigBoolCount; ++b) setBoolValue(ConfigBool(b), configBoolInfo[b].defaultValue);
}

// The enum is an int underneath, so an out-of-range value is dropped before it can index the
// array. An unchanged value is announced too.
void RenderConfig::setFloatValue(ConfigFloat c, float value) {
    if (c < 0 || c >= ConfigFloatCount) return;
    // Stored before the signal, so a directly connected slot reads the new value. Relaxed order
    // suffices because each value stands alone; a reader may see two edits in either order.
    floats[c].store(value, std::memory_order_relaxed);
    Q_EMIT floatValueChanged(c, value);
}

void RenderConfig::setBoolValue(ConfigBool c, bool value) {
    if (c < 0 || c >= ConfigBoolCount) return;
    bools[c].store(value, std::memory_order_relaxed);
    Q_EMIT boolValueChanged(c, value);
}

// Does nothing without a sender(), which Qt supplies while a signal is invoking the slot.
void RenderConfig::setFloatValueProp(double value) {
    const QObject* from = sender();
    if (!from) return;
    bool ok = false;
    // A missing property converts to 0, which is BeamAttenuationFactor; `ok` keeps that from being
    // changed by mistake.
    const int c = from->property("configFloat").toInt(&ok);
    if (ok && c >= 0 && c < ConfigFloatCount) setFloatValue(ConfigFloat(c), float(value));
}

void RenderConfig::setBoolValueProp(bool value) {
    const QObject* from = sender();
    if (!from) return;
    bool ok = false;
    // Here 0 would be RenderLensBlur, so a failed conversion must be told apart from it.
    const int c = from->property("configBool").toInt(&ok);
    if (ok && c >= 0 && c < ConfigBoolCount) setBoolValue(ConfigBool(c), value);
}

// The range is tested here as well because the table is read before setFloatValue() can test it.
// Resetting BeamSamples stores 12.
void RenderConfig::resetFloat(ConfigFloat c) {
    if (c >= 0 && c < ConfigFloatCount) setFloatValue(c, configFloatInfo[c].defaultValue);
}

void RenderConfig::resetBool(ConfigBool c) {
    if (c >= 0 && c < ConfigBoolCount) setBoolValue(c, configBoolInfo[c].defaultValue);
}

// Returned by reference so that a program can install or drop the configuration by assignment.
std::shared_ptr<RenderConfig>& vis_render_config() {
    static std::shared_ptr<RenderConfig> config;
    return config;
}

float render_config_float(ConfigFloat c) {
    if (c < 0 || c >= ConfigFloatCount) return 0;
    // The local copy shares ownership of the configuration while its value is read.
    const std::shared_ptr<RenderConfig> config = vis_render_config();
    return config ? config->floatValue(c) : configFloatInfo[c].defaultValue;
}

}  // namespace Vis
