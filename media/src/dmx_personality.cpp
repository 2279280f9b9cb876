/*
 * Lays out the blocks of the media, output and text layers as trees of values, and answers for a
 * whole group by combining its children. The order of the addValue and addGroup calls is the
 * channel order, because update passes one cursor through the children in turn; member and
 * initialiser order do not affect it. The trees hold plain pointers to members of the same object,
 * so a personality must stay where it was built. Each of the three layouts adds up to 50 channels,
 * which keeps the following blocks aligned.
 */
#include "media/src/dmx_personality.h"

#include "media/src/media_placement.h"

#include <algorithm>
#include <cstdio>

// The most recently changed child decides: counts of 100, 7 and 40 give 7. Leaves stop counting at
// 100, so that is also the answer for an empty group, and reserved channels, which stay at 100,
// never lower it.
unsigned dmx_value_group::framesUnchanged() const {
    unsigned least = 100;
    for (IDMXValue* c : children_) least = std::min(least, c->framesUnchanged());
    return least;
}

// Sub-groups nest their own brackets. A colour group at its defaults reads [R:1.000, G:1.000,
// B:1.000].
QString dmx_value_group::valueText() const {
    QStringList parts;
    for (IDMXValue* c : children_) parts << QString("%1:%2").arg(QString::fromLatin1(c->label()), c->valueText());
    return "[" + parts.join(", ") + "]";
}

int dmx_value_group::channelCount() const {
    int n = 0;
    for (IDMXValue* c : children_) n += c->channelCount();
    return n;
}

// A leaf is not valid until its first update, so a new group with ordinary leaves reports false
// until it has been decoded once.
bool dmx_value_group::valid() const {
    return std::all_of(children_.begin(), children_.end(), [](IDMXValue* c) { return c->valid(); });
}

ColourGroup::ColourGroup()
    : dmx_value_group("Colour"), red(dmx_level, "Red", "R", 255, 0, 255), green(dmx_level, "Green", "G", 255, 0, 255),
      blue(dmx_level, "Blue", "B", 255, 0, 255) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&red, &green, &blue}) addValue(v);
}

// The base constructor has already added red, green and blue, so these four follow them on
// channels 4 to 7 of the group and raise the same changed flag.
ColourEffectGroup::ColourEffectGroup()
    : effect(dmx_colour_fx, "Col effect", "Fx", 0, 0, 9), paramR(dmx_integer, "Fx param R", "FxR", 0, 0, 255),
      paramG(dmx_integer, "Fx param G", "FxG", 0, 0, 255), paramB(dmx_integer, "Fx param B", "FxB", 0, 0, 255) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&effect, &paramR, &paramG, &paramB}) addValue(v);
}

TextColourGroup::TextColourGroup()
    : bgRed(dmx_level, "Bg red", "BgR", 255, 0, 255), bgGreen(dmx_level, "Bg green", "BgG", 255, 0, 255),
      bgBlue(dmx_level, "Bg blue", "BgB", 255, 0, 255), bgTransparency(dmx_level, "Bg transp", "BgT", 255, 0, 255) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&bgRed, &bgGreen, &bgBlue, &bgTransparency}) addValue(v);
}

// Takes 12, 11 or 10 channels for variants 0, 1 and 2: five 16-bit values, then the optional
// single bytes. The default 32768 is neutral throughout: position 0, scale 1, rotation 0 degrees.
// A leaf left out of the tree still exists but is never updated, so it keeps its default.
PositionGroup::PositionGroup(int variant)
    : dmx_value_group("Position"), x(dmx_position, "Position X", "X", 32768, 0, 65535),
      y(dmx_position, "Position Y", "Y", 32768, 0, 65535), scaleX(dmx_scale, "Scale X", "W", 32768, 0, 65535),
      scaleY(dmx_scale, "Scale Y", "H", 32768, 0, 65535), rotation(dmx_rotation, "Rotation", "rot", 32768, 0, 65535),
      mirror(dmx_mirror, "Mirror/flp", "m/f", 0, 0, 255), stretch(dmx_scale_mode, "Stretch", "strch", 0, 0, 11) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&x, &y, &scaleX, &scaleY, &rotation}) addValue(v);
    if (variant <= 1) addValue(&mirror);
    if (variant == 0) addValue(&stretch);
    // These five push their value and raise the group's flag on every read, so changed() stays
    // true for them even after clearChanged.
    for (LevelValue* v : {&x, &y, &scaleX, &scaleY, &rotation}) v->setAlwaysNotify(true);
}

// The leaves keep plain pointers, so the placement must outlive their updates. Binding itself
// pushes nothing: bind before the first update, which always pushes, or mirror and stretch reach
// the placement only at their next change.
void bind_position_group(PositionGroup& group, MediaPlacement& placement) {
    group.stretch.setBinding(&placement.stretchMode());
    group.mirror.setBinding(&placement.mirror());
    group.rotation.setBinding(&placement.rotateZ());
    group.x.setBinding(&placement.offsetX());
    group.y.setBinding(&placement.offsetY());
    group.scaleX.setBinding(&placement.zoomX());
    group.scaleY.setBinding(&placement.zoomY());
}

MaskGroup::MaskGroup(bool withStretch)
    : dmx_value_group("Mask"), folder(dmx_integer, "Mask foldr", "fld", 0, 0, 255),
      file(dmx_integer, "Mask file", "file", 0, 0, 255), invert(dmx_on_off, "Mask inv", "inv", 0, 0, 255),
      mirror(dmx_mirror, "Mask m/flp", "m/f", 0, 0, 255), stretch(dmx_scale_mode, "Mask strch", "strch", 0, 0, 11) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&folder, &file, &invert, &mirror}) addValue(v);
    if (withStretch) addValue(&stretch);
}

KeystoneGroup::KeystoneGroup()
    : dmx_value_group("Keystone"), a(dmx_corner, "Keystone A", "A", 0, 0, 65535),
      b(dmx_corner, "Keystone B", "B", 65535, 0, 65535), c(dmx_corner, "Keystone C", "C", 0, 0, 65535),
      d(dmx_corner, "Keystone D", "D", 0, 0, 65535), e(dmx_corner, "Keystone E", "E", 65535, 0, 65535),
      f(dmx_corner, "Keystone F", "F", 65535, 0, 65535), x(dmx_corner, "Keystone X", "X", 65535, 0, 65535),
      y(dmx_corner, "Keystone Y", "Y", 0, 0, 65535) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&a, &b, &c, &d, &e, &f, &x, &y}) addValue(v);
}

// Compares raw numbers: 128 on both the coarse and the fine channel gives 128 × 256 + 128 = 32896.
// One differing value is enough to return false.
bool keystone_is_outdated(const KeystoneGroup& k) {
    for (const LevelValue* v : {&k.c, &k.d, &k.e, &k.f, &k.x, &k.y})
        if (v->raw() != 32896) return false;
    return true;
}

PhysicalFxGroup::PhysicalFxGroup()
    : fx(dmx_physical_fx, "Phys Fx", "", 0, 0, 5), p1(dmx_integer, "Phys Fx1", "", 0, 0, 255),
      p2(dmx_integer, "Phys Fx2", "", 0, 0, 255), p3(dmx_integer, "Phys Fx3", "", 0, 0, 255) {
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&fx, &p1, &p2, &p3}) addValue(v);
}

// The text needs 8 bytes with its terminator, and snprintf never writes past the 10 available.
void format_layer_name(char (&name)[10], const LayerContext& context) {
    std::snprintf(name, sizeof name, "Layer %c", context.letter);
}

// Default speed 39321 is 0.6 of the range, 0.6 × 10 − 5 = 1; transition 6555 gives about 1 s, and
// pan 128 is exactly 0.5. Leaves added straight to the root raise the root's flag, while those in
// sub-groups raise only their group's, so a reader must check each group too.
MediaLayerPersonality::MediaLayerPersonality(const LayerContext& context)
    : name_{}, root_(name_), intensity(dmx_level, "Intensity", "", 255, 0, 255),
      blend(dmx_blend_mode, "Blend", "", 0, 0, 3), folder(dmx_integer, "Folder", "", 0, 0, 255),
      file(dmx_integer, "File", "", 0, 0, 255), startFrame(dmx_integer24, "Start frme", "", 0, 0, 16777215),
      endFrame(dmx_integer24, "End frame", "", 0, 0, 16777215), speed(dmx_speed, "Speed", "", 39321, 0, 65535),
      playMode(dmx_play_mode, "Play mode", "", 2, 0, 7), transition(dmx_time, "Transition", "", 6555, 0, 65535),
      maskIntensity(dmx_level, "Mask insty", "", 255, 0, 255), audioGain(dmx_gain, "Audio gain", "", 0, 0, 255),
      audioPan(dmx_level, "Audio pan", "", 128, 0, 255) {
    // root_ already holds the address of name_, so filling the buffer here also names the group.
    // name_ must stay declared before root_, or its initialiser would run after the pointer was
    // taken.
    format_layer_name(name_, context);
    root_.addValue(&intensity);
    root_.addGroup(&position);
    root_.addGroup(&colour);
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&blend, &folder, &file, &startFrame, &endFrame, &speed,
                                                          &playMode, &transition, &maskIntensity})
        root_.addValue(v);
    root_.addGroup(&mask);
    root_.addValue(&audioGain);
    root_.addValue(&audioPan);
    root_.addGroup(&physical);
    root_.addValue(&reserved);
}

// Position has no stretch and the mask has none either, which leaves room for the 16 keystone
// channels: 1 + 11 + 7 + 4 + 16 + 2 + 4 + 1 + 4 = 50.
OutputLayerPersonality::OutputLayerPersonality()
    : intensity(dmx_level, "Intensity", "", 255, 0, 255), hud(dmx_integer, "HUD ctrl", "", 0, 0, 255),
      audioVolume(dmx_level, "Audio Vol", "", 0, 0, 255), projectorBlend(dmx_integer, "Proj blend", "", 0, 0, 255) {
    root_.addValue(&intensity);
    root_.addGroup(&position);
    root_.addGroup(&colour);
    root_.addGroup(&mask);
    root_.addGroup(&keystone);
    root_.addValue(&hud);
    root_.addValue(&audioVolume);
    root_.addGroup(&physical);
    root_.addValue(&projectorBlend);
    root_.addValue(&reserved);
}

// The 33 channels in use are filled up to 50 by the reserved 17. Default border 102 gives 102 /
// 255 × 0.25 = 0.1.
TextLayerPersonality::TextLayerPersonality()
    : intensity(dmx_level, "Intensity", "", 255, 0, 255), folder(dmx_integer, "Text foldr", "", 0, 0, 255),
      file(dmx_integer, "Text file", "", 0, 0, 255), font(dmx_integer, "Font", "", 0, 0, 255),
      lines(dmx_integer, "Text lines", "", 0, 0, 255), direction(dmx_scroll_direction, "Direction", "", 0, 0, 6),
      speed(dmx_speed, "Speed", "", 39321, 0, 65535), loop(dmx_loop_mode, "Loop", "", 0, 0, 2),
      scrollCharacter(dmx_scroll, "Scrll char", "", 6555, 0, 65535), scrollLine(dmx_scroll, "Scrll line", "", 6555, 0, 65535),
      scrollTime(dmx_time, "Scrll time", "", 6555, 0, 65535), border(dmx_border, "Border", "", 102, 0, 255) {
    root_.addValue(&intensity);
    root_.addGroup(&position);
    root_.addGroup(&colour);
    for (IDMXValue* v : std::initializer_list<IDMXValue*>{&folder, &file, &font, &lines, &direction, &speed, &loop,
                                                          &scrollCharacter, &scrollLine, &scrollTime, &border, &reserved})
        root_.addValue(v);
}
