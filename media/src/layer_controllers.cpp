/*
 * Carries DMX blocks from the receiving thread to the layers and the output window. receive()
 * stores the newest block and queues at most one decode, which copies it and hands it to the
 * decode() of the kind of layer concerned. There the personality tree takes in the block first,
 * the values flagged as changed are then passed on, and the flags are cleared last. The stored
 * block is shared between threads and touched only under its mutex.
 */
#include "media/src/layer_controllers.h"

#include "media/src/media_layer.h"
#include "media/library/media_index.h"
#include "media/src/media_log.h"
#include "media/src/text_layer.h"
#include "media/src/video_window.h"

#include <QMetaObject>
#include <cstring>

LayerController::LayerController() {
    // A queued signal's argument types must be known to Qt's meta-type system.
    qRegisterMetaType<const IDMXValue::channel*>("const IDMXValue::channel*");
    // Queued also when a block arrives on the controller's own thread, so a decode never runs
    // inside the decoder's read.
    connect(this, &LayerController::dmxChangedSignal, this, &LayerController::decodeLatest, Qt::QueuedConnection);
}

// The block is copied here, so the caller may reuse its memory afterwards. It must be at least as
// long as block_.
void LayerController::receive(const IDMXValue::channel* block, TimeSource::TimeMs t) {
    dmx_time_ = t;
    {
        std::lock_guard lock(block_mutex_);
        std::memcpy(block_, block, sizeof block_);
    }
    // One decode at a time is queued; it takes the newest block when it runs.
    if (!decode_pending_.exchange(true)) emit dmxChangedSignal(block);
}

// Takes no block from the signal: the pointer sent along may be out of date by now, while block_
// holds the newest data.
void LayerController::decodeLatest() {
    IDMXValue::channel copy[dmx_block_size];
    {
        std::lock_guard lock(block_mutex_);
        std::memcpy(copy, block_, sizeof copy);
        // Cleared together with the copy, before decoding. A block arriving from here on queues
        // its own decode; if the flag stayed set until decode() returned, that block would wait
        // unseen for the next one.
        decode_pending_ = false;
    }
    // Works on the copy outside the lock, so a slow file load does not hold up receive().
    decode(copy);
}

MediaLayerController::MediaLayerController(MediaLayer* layer, const medialib::MediaLibrary* library)
    : layer_(layer), library_(library), personality_(layer->context()) {
    layer_->setTimeSource(this);
    // The position group and the mask's mirror and stretch are bound to the layer's placements,
    // which is why decode() has no setter calls for them apart from the tile mode.
    bind_position_group(personality_.position, layer_->screenPlacement());
    personality_.mask.mirror.setBinding(&layer_->maskPlacement().mirror());
    personality_.mask.stretch.setBinding(&layer_->maskPlacement().stretchMode());
}

void MediaLayerController::decode(const IDMXValue::channel* block) {
    MediaLayerPersonality& p = personality_;
    const IDMXValue::channel* cursor = block;
    p.root().update(cursor);
    const char letter = layer_->context().letter;
    // Without a library, or with a negative number, the path is empty. The test must precede the
    // casts, which would turn -1 into 4294967295.
    auto path = [this](int folder, int file) {
        return library_ && folder >= 0 && file >= 0 ? library_->mediaFilePath(uint32_t(folder), uint32_t(file)) : QString();
    };
    // load() takes the frame range, mode and speed along with the file, so the single setters run
    // only while the item stays the same. A block that changes both file and speed thus makes one
    // call.
    if (p.folder.changed() || p.file.changed()) {
        if (media_log_enabled(LogCategory::D))
            media_log_tagged(LogCategory::D, letter, "media %d/%d, %u-%u %s x%f", p.folder.value(), p.file.value(),
                             p.startFrame.value(), p.endFrame.value(), play_mode_name(p.playMode.value()),
                             double(p.speed.value()));
        const QString file = path(p.folder.value(), p.file.value());
        // 0/0 selects nothing; any other item the library lacks, or whose file is gone, is named
        // as missing.
        const bool none = p.folder.value() == 0 && p.file.value() == 0;
        layer_->load(file, p.startFrame.value(), p.endFrame.value(), PlayMode(p.playMode.value()), p.speed.value(),
                     none ? QString() : QString("%1/%2").arg(p.folder.value()).arg(p.file.value()));
    } else {
        if (p.startFrame.changed()) layer_->setStartFrame(p.startFrame.value());
        if (p.endFrame.changed()) layer_->setEndFrame(p.endFrame.value());
        if (p.speed.changed()) layer_->setSpeed(p.speed.value());
        if (p.playMode.changed()) layer_->setMode(PlayMode(p.playMode.value()));
    }
    // Folder and file name the mask together, so a change of either looks up the path again.
    if (p.mask.folder.changed() || p.mask.file.changed()) {
        if (media_log_enabled(LogCategory::D))
            media_log_tagged(LogCategory::D, letter, "mask %d/%d", p.mask.folder.value(), p.mask.file.value());
        layer_->setMask(path(p.mask.folder.value(), p.mask.file.value()));
    }
    if (p.intensity.changed()) layer_->setLevel(p.intensity.value());
    if (p.maskIntensity.changed()) layer_->pixelSink()->setMaskIntensity(p.maskIntensity.value());
    if (p.mask.invert.changed()) layer_->pixelSink()->setInvertMask(p.mask.invert.value());
    // The effect is set as a whole: a change in the group sends all seven values, including those
    // that stayed the same.
    if (p.colour.changed()) {
        const ColourEffectGroup& c = p.colour;
        layer_->setColourFx(c.red.value(), c.green.value(), c.blue.value(), c.effect.value(), c.paramR.value(),
                            c.paramG.value(), c.paramB.value());
    }
    if (p.blend.changed()) layer_->pixelSink()->setBlend(p.blend.value());
    if (p.audioGain.changed() || p.audioPan.changed()) layer_->setGainPan(p.audioGain.value(), p.audioPan.value());
    if (p.physical.changed())
        layer_->setPhysicalFx(p.physical.fx.value(), p.physical.p1.value(), p.physical.p2.value(), p.physical.p3.value());
    if (p.position.mirror.changed()) layer_->setTile(p.position.mirror.value());
    // Must stay last, as each test above reads these flags; cleared sooner, a change would never
    // reach the layer.
    p.root().clearChanged();
}

OutputLayerController::OutputLayerController(VideoWindow* window, const medialib::MediaLibrary* library, bool splitOutput)
    : window_(window), library_(library), split_output_(splitOutput) {
    bind_position_group(personality_.position, window_->placement());
    // The window may have no cutout mask, so there may be nothing to bind.
    if (Mask* mask = window_->cutoutMask()) personality_.mask.mirror.setBinding(&mask->placement().mirror());
}

void OutputLayerController::decode(const IDMXValue::channel* block) {
    OutputLayerPersonality& p = personality_;
    const IDMXValue::channel* cursor = block;
    p.root().update(cursor);
    // On an output that is not split, the blend channel counts for nothing here and at the end of
    // this method.
    const bool blended = split_output_ && p.projectorBlend.value() != 0;
    // A change of blend counts as well as one of the corners: when blending ends, the corner
    // channels may not have moved, yet their values have to replace the full-output corners set
    // meanwhile.
    if (p.keystone.changed() || (split_output_ && p.projectorBlend.changed())) {
        const KeystoneGroup& k = p.keystone;
        if (blended) {
            // Two projectors blended side by side are not keystoned.
            for (const std::shared_ptr<Keystonable>& target : keystone_)
                if (target) target->setCorners(0, 1, 0, 0, 1, 1, 1, 0);
        } else if (keystone_is_outdated(k)) {
            // Corners of the full output: (0,1) top left, (0,0) bottom left, (1,1) top right and
            // (1,0) bottom right, which give the regular grid.
            for (const std::shared_ptr<Keystonable>& target : keystone_)
                if (target) target->setCorners(0, 1, 0, 0, 1, 1, 1, 0);
            // Logged once, not at each change of the corners. Usable corners that reach a target
            // arm the message again.
            if (!warned_) {
                media_log(LogCategory::E, "Show contains out-of-date output layer personality: ignoring keystoning.");
                warned_ = true;
            }
        } else {
            for (const std::shared_ptr<Keystonable>& target : keystone_) {
                if (!target) continue;
                target->setCorners(k.a.value(), k.b.value(), k.c.value(), k.d.value(), k.e.value(), k.f.value(),
                                   k.x.value(), k.y.value());
                warned_ = false;
            }
        }
    }
    // Sent with every decode, without a test for change, and read after the update so that the
    // bound position values of this block can count.
    window_->setScreenMatrix(window_->placement().matrix());
    if (p.intensity.changed()) window_->setOutputIntensity(p.intensity.value());
    if (p.colour.changed()) {
        const ColourEffectGroup& c = p.colour;
        window_->setOutputColour(c.red.value(), c.green.value(), c.blue.value(), c.effect.value(), c.paramR.value(),
                                 c.paramG.value(), c.paramB.value());
    }
    if (Mask* mask = window_->cutoutMask()) {
        // An empty path goes to the mask when there is no library or a number is negative.
        if (p.mask.folder.changed() || p.mask.file.changed())
            mask->loadMask(library_ && p.mask.folder.value() >= 0 && p.mask.file.value() >= 0
                               ? library_->mediaFilePath(uint32_t(p.mask.folder.value()), uint32_t(p.mask.file.value()))
                               : QString());
        if (p.mask.invert.changed()) mask->setInvert(p.mask.invert.value());
    }
    if (p.audioVolume.changed()) window_->setVolume(p.audioVolume.value());
    if (p.physical.changed())
        window_->setPhysicalFx(p.physical.fx.value(), p.physical.p1.value(), p.physical.p2.value(), p.physical.p3.value());
    if (split_output_ && p.projectorBlend.changed()) window_->setProjectorBlend(unsigned(p.projectorBlend.value()));
    // Only a changed value is signalled, so receivers have to keep their state between signals.
    if (p.hud.changed()) emit hud(unsigned(p.hud.value()));
    p.root().clearChanged();
}

TextLayerController::TextLayerController(TextLayer* layer, const medialib::MediaLibrary* library)
    : layer_(layer), library_(library) {
    // The moving values are timed by this controller's DMX time.
    layer_->placement().setTimeSource(this);
    bind_position_group(personality_.position, layer_->placement());
}

void TextLayerController::decode(const IDMXValue::channel* block) {
    TextLayerPersonality& p = personality_;
    const IDMXValue::channel* cursor = block;
    p.root().update(cursor);
    // Looks the file up only when its number changes; a missing library or a negative number gives
    // an empty path.
    if (p.folder.changed() || p.file.changed()) {
        const int folder = p.folder.value(), file = p.file.value();
        media_log(LogCategory::D, "Text layer %d/%d", folder, file);
        layer_->loadTextFile(library_ && folder >= 0 && file >= 0 ? library_->mediaFilePath(uint32_t(folder), uint32_t(file))
                                                                 : QString());
    }
    if (p.intensity.changed()) layer_->setIntensity(p.intensity.value());
    // Runs for each decoded block, changed or not, because placement values timed by DMX time can
    // move while the channels stand still.
    layer_->updatePlacement();
    // Speed and direction form one setting, so a change of either sends both.
    if (p.direction.changed() || p.speed.changed()) layer_->setSpeedAndDirection(p.speed.value(), p.direction.value());
    if (p.lines.changed()) layer_->setVerticalLines(p.lines.value());
    if (p.colour.changed()) {
        const TextColourGroup& c = p.colour;
        layer_->setColours(c.red.value(), c.green.value(), c.blue.value(), c.bgRed.value(), c.bgGreen.value(),
                           c.bgBlue.value(), c.bgTransparency.value());
    }
    if (p.border.changed()) layer_->setBorder(p.border.value());
    if (p.font.changed()) layer_->setFont(p.font.value());
    // Character, line and time describe one scroll target; a change of any sends all three.
    if (p.scrollCharacter.changed() || p.scrollLine.changed() || p.scrollTime.changed())
        layer_->scrollTo(p.scrollCharacter.value(), p.scrollLine.value(), p.scrollTime.value());
    if (p.loop.changed()) layer_->scroller().setLoopMode(p.loop.value());
    p.root().clearChanged();
}
