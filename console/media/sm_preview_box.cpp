/*
 * Shows the player's picture and lets the operator set the pixmap feed of a chosen grid. The mode
 * decides which actions bindEncoders puts on the eight encoders, and whether the view takes its
 * layer from preview_layer_, which belongs to this box, or from the grid's options. Edits go
 * through editOptions, which catches a missing grid and otherwise reads the values back with
 * refreshValues. Changes made elsewhere arrive through a queued optionsChanged or the next paint.
 * refreshValues and showNoGrid call each other when a grid goes or returns, with grid_missing_ as
 * their shared state.
 */
#include "console/media/sm_preview_box.h"

#include "console/media/pixmap_options.h"
#include "console/media/sm_pixmap_window.h"
#include "console/windows/cv_action.h"

#include <QVBoxLayout>

namespace {

// One encoder unit is 1 % of a level's or an extent's range.
constexpr float adjust_unit = 0.01f;

// The level and area options by action, for the encoders that adjust them.
struct AdjustedOption {
    float (SmPixmapOptions::*get)() const;
    void (SmPixmapOptions::*set)(float);
};

// The first read of a grid never fed gives it its starting layer (the whole output): the view
// and the layer steps start from that one, not from the empty record.
unsigned startedLayer(SmPixmapOptions& o) {
    // Called for its side effect of storing the starting values; the answer is not needed.
    o.isEnabled();
    return o.layer();
}

QString flip_text(bool x, bool y) {
    if (x && y) return QStringLiteral("Flip X+Y");
    if (x) return QStringLiteral("Flip X");
    return y ? QStringLiteral("Flip Y") : QStringLiteral("No flip");
}

}  // namespace

QString preview_layer_text(int layer) {
    if (layer >= 1 && layer <= 8) return QStringLiteral("Layer %1").arg(layer);
    // Whatever is neither 1-8 nor 9 reads as the output, so callers must keep their number within
    // 1-10.
    return layer == 9 ? QStringLiteral("Text") : QStringLiteral("Output");
}

SmPreviewBox::SmPreviewBox(QWidget* parent, int id)
    : QtBox(parent, id), options_(SmPixmapOptions::forGrid(1)), view_(new SmPixmapWindow),
      mode_group_(new CvActionGroup(true, this)) {
    setContentsMargins(0, qtbox_title_height, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);

    struct ModeButton {
        // Address of the member that receives the action, so the loop below fills preview_, setup_
        // and expanded_.
        CvAction** action;
        const char* line0;
        const char* line1;
        Mode mode;
    };
    const ModeButton buttons[] = {{&preview_, "STELMAR", "PREVIEW", Preview},
                                  {&setup_, "PIXMAP", "SETUP", Setup},
                                  {&expanded_, "PIXMAP", "EXPANDED", Expanded}};
    int soft = 0;
    for (const ModeButton& b : buttons) {
        auto* a = new CvAction(QString::fromLatin1(b.line0), QString::fromLatin1(b.line1), this);
        a->setCheckable(true);
        mode_group_->addAction(a);
        // Captured by value, because the lambda runs long after the table of buttons is gone.
        const Mode m = b.mode;
        connect(a, &CvAction::buttonActivated, this, [this, m] { setMode(m); });
        setButtonAction(uint(soft++), a);
        *b.action = a;
    }
    preview_->setChecked(true);

    preview_layer_action_ = new CvAction(QStringLiteral("Layer"), QString(), this);
    connect(preview_layer_action_, &CvAction::buttonActivated, this, &SmPreviewBox::stepPreviewLayer);
    preview_layer_action_->setEncoderText(2, preview_layer_text(preview_layer_));
    makeOptionActions();
    grid_action_->setEncoderText(2, QString::number(grid_));
    followOptions();
    // Comes last: it binds encoder actions and sets the view's layer, so the actions and the view
    // must exist by now.
    setMode(Preview);
}

// The layout makes the view a child of this box, and the actions and their group were given the
// box as parent, so Qt deletes them with it.
SmPreviewBox::~SmPreviewBox() = default;

void SmPreviewBox::makeOptionActions() {
    grid_action_ = new CvAction(this);
    grid_action_->setEncoderText(QStringLiteral("Grid"), QString(), QString());
    // The grid number does not wrap as the layers do: from grid 10 a step up asks for 11, forGrid
    // returns null and selectGrid leaves grid 10 chosen.
    connect(grid_action_, &CvAction::buttonActivated, this, [this](bool shift) { selectGrid(grid_ + (shift ? -1 : 1)); });

    // A row's position is its OptionAction value, so a new option needs its legend at the matching
    // place.
    const char* const legends[OptionCount][2] = {
        {"Pixmap", "enabled"}, {"Stelmar", "layer"}, {"Flip", ""},  {"Red", "adjust"}, {"Green", "adjust"}, {"Blue", "adjust"},
        {"Intesity", ""},      {"Top", ""},          {"Left", ""},  {"Width", ""},     {"Height", ""}};
    for (int i = 0; i < OptionCount; ++i) {
        auto* a = new CvAction(this);
        a->setEncoderText(QString::fromLatin1(legends[i][0]), QString::fromLatin1(legends[i][1]), QString());
        option_actions_[i] = a;
    }

    CvAction* enabled = option_actions_[Enabled];
    enabled->setCheckable(true);
    // The box's own toggle, not the argument: the option decides what "opposite" is.
    connect(enabled, &CvAction::toggled, this, [this] { editOptions([](SmPixmapOptions& o) { o.setEnabled(!o.isEnabled()); }); });

    CvAction* layer = option_actions_[Layer];
    layer->setStateBit(CvAction::StateStepped, true);
    connect(layer, &CvAction::buttonActivated, this, [this](bool shift) { stepLayer(shift ? -1 : 1); });
    connect(layer, &CvAction::encoderTurned, this, [this](float delta) {
        // Only the direction counts: a fast turn still moves one layer per signal.
        if (delta != 0) stepLayer(delta > 0 ? 1 : -1);
    });

    connect(option_actions_[Flip], &CvAction::buttonActivated, this, &SmPreviewBox::nextFlip);

    const std::pair<OptionAction, AdjustedOption> adjusted[] = {
        {Red, {&SmPixmapOptions::red, &SmPixmapOptions::setRed}},
        {Green, {&SmPixmapOptions::green, &SmPixmapOptions::setGreen}},
        {Blue, {&SmPixmapOptions::blue, &SmPixmapOptions::setBlue}},
        {Intensity, {&SmPixmapOptions::intensity, &SmPixmapOptions::setIntensity}},
        {Top, {&SmPixmapOptions::top, &SmPixmapOptions::setTop}},
        {Left, {&SmPixmapOptions::left, &SmPixmapOptions::setLeft}},
        {Width, {&SmPixmapOptions::width, &SmPixmapOptions::setWidth}},
        {Height, {&SmPixmapOptions::height, &SmPixmapOptions::setHeight}}};
    for (const auto& [action, option] : adjusted) {
        // A copy for the lambda to keep, since the table lasts only until this method returns.
        const AdjustedOption o = option;
        connect(option_actions_[action], &CvAction::encoderTurned, this, [this, o](float delta) {
            // A turn of 5 on a red of 0.40 asks for 0.45. The value is read from the options at
            // each turn, so a change made elsewhere is built upon and not overwritten by an older
            // one.
            editOptions([o, delta](SmPixmapOptions& options) { (options.*o.set)((options.*o.get)() + delta * adjust_unit); });
        });
    }
}

void SmPreviewBox::setTitle() {
    QtBox::setTitle(mode_ == Preview ? QStringLiteral("MEDIA PLAYER PREVIEW") : QStringLiteral("PIXMAP SETUP"));
}

void SmPreviewBox::setMode(Mode m) {
    // Stored first, because setTitle and bindEncoders both read it.
    mode_ = m;
    setTitle();
    if (m != Preview && m != Setup && m != Expanded) return;
    bindEncoders();
    if (m == Preview)
        showLayer(preview_layer_);
    else
        showGridLayer();
}

void SmPreviewBox::showGridLayer() {
    // For a missing grid the view keeps the layer it had. The grid can still go between this test
    // and the read, hence the catch.
    if (!options_->gridExists()) return;
    try {
        showLayer(int(startedLayer(*options_)));
    } catch (const SmPixmapGridDeletedException&) {
        showNoGrid(true);
    }
}

// The encoder set of the mode: the preview layer alone, or the grid, the feed switch, its layer
// and flip, then the levels (Setup) or the sampled area (Expanded).
void SmPreviewBox::bindEncoders() {
    // In Preview, slots 1 to 7 stay null and are passed on like that, in place of the options
    // another mode had there.
    CvAction* set[8] = {};
    if (mode_ == Preview) {
        set[0] = preview_layer_action_;
    } else {
        const OptionAction setup[7] = {Enabled, Layer, Flip, Red, Green, Blue, Intensity};
        const OptionAction expanded[7] = {Enabled, Layer, Flip, Top, Left, Width, Height};
        set[0] = grid_action_;
        // Slot 0 holds the grid, so the lists are shifted by one: entry 3 lands on encoder 4, as
        // Red in Setup and Top in Expanded.
        for (int i = 0; i < 7; ++i) set[1 + i] = option_actions_[(mode_ == Setup ? setup : expanded)[i]];
    }
    for (uint e = 0; e < 8; ++e) setEncoderAction(e, set[e]);
}

void SmPreviewBox::focusRefresh() {
    setTitle();
    // This is the view's own show, which also registers its target with the player.
    view_->show();
    showNoGrid(!options_->gridExists());
}

void SmPreviewBox::paintEvent(QPaintEvent* event) {
    // Reading at each paint also notices a grid that has been deleted or made since, even when no
    // option changed.
    refreshValues();
    QtBox::paintEvent(event);
}

void SmPreviewBox::selectGrid(int n) {
    SmPixmapOptions* options = SmPixmapOptions::forGrid(n);
    if (!options) return;
    grid_ = n;
    // Replaced before followOptions, which connects to whatever options_ points to.
    options_ = options;
    followOptions();
    showGridLayer();
    grid_action_->setEncoderText(2, QString::number(n));
    showNoGrid(!options_->gridExists());
}

// Queued: the values are read on the box's thread, after the sets that came together.
void SmPreviewBox::followOptions() {
    // The grid chosen before must no longer refresh this box, and choosing the same grid again
    // must not connect it twice.
    QObject::disconnect(options_connection_);
    if (options_)
        options_connection_ =
            connect(options_, &SmPixmapOptions::optionsChanged, this, [this] { refreshValues(); }, Qt::QueuedConnection);
}

void SmPreviewBox::showNoGrid(bool missing) {
    // Must be set before the call of refreshValues at the end: that method calls back here while
    // the flag is up, and the two would otherwise never finish.
    grid_missing_ = missing;
    grid_action_->setEncoderText(1, missing ? QStringLiteral("No grid") : QString());
    for (CvAction* a : option_actions_) {
        a->setEnabled(!missing);
        if (missing) a->setEncoderText(2, QString());
    }
    if (missing) return;
    if (mode_ == Setup || mode_ == Expanded) bindEncoders();
    refreshValues();
}

void SmPreviewBox::refreshValues() {
    // Everything is read before anything is shown, so a grid that vanishes halfway leaves no
    // mixture of old and new values on the encoders.
    struct Values {
        bool enabled, flip_x, flip_y;
        unsigned layer;
        float levels[OptionCount];
    } v{};
    try {
        v.enabled = options_->isEnabled();
        v.layer = options_->layer();
        v.flip_x = options_->flipX();
        v.flip_y = options_->flipY();
        v.levels[Red] = options_->red();
        v.levels[Green] = options_->green();
        v.levels[Blue] = options_->blue();
        v.levels[Intensity] = options_->intensity();
        v.levels[Top] = options_->top();
        v.levels[Left] = options_->left();
        v.levels[Width] = options_->width();
        v.levels[Height] = options_->height();
    } catch (const SmPixmapGridDeletedException&) {
        showNoGrid(true);
        return;
    }
    // The grid has come (back) since "No grid" was shown: the encoders take it again.
    if (grid_missing_) return showNoGrid(false);
    CvAction* enabled = option_actions_[Enabled];
    enabled->setEncoderText(2, v.enabled ? QStringLiteral("On") : QStringLiteral("Off"));
    // The bit alone: setChecked would report a toggle and switch the feed again.
    enabled->setStateBit(CvAction::StateChecked, v.enabled);
    option_actions_[Layer]->setEncoderText(2, preview_layer_text(int(v.layer)));
    option_actions_[Flip]->setEncoderText(2, flip_text(v.flip_x, v.flip_y));
    // Levels are kept as fractions and shown on the 0-255 scale of a channel: 0.2 is shown as 51.
    for (int i : {Red, Green, Blue, Intensity}) option_actions_[i]->setEncoderInt(v.levels[i] * 255);
    for (int i : {Top, Left, Width, Height}) option_actions_[i]->setEncoderValue(3, v.levels[i]);
}

void SmPreviewBox::editOptions(const std::function<void(SmPixmapOptions&)>& edit) {
    try {
        edit(*options_);
    } catch (const SmPixmapGridDeletedException&) {
        showNoGrid(true);
        return;
    }
    // Shows the result at once; the queued refresh that the setter's signal brings comes later and
    // reads the same options.
    refreshValues();
}

void SmPreviewBox::stepLayer(int step) {
    editOptions([this, step](SmPixmapOptions& o) {
        // A grid never fed starts from layer 10, so its first step up gives 11, which wraps to
        // layer 1; a step down from layer 1 gives 0, which wraps to 10.
        int l = int(startedLayer(o)) + step;
        if (l <= 0) l = 10;
        if (l > 10) l = 1;
        o.setLayer(unsigned(l));
        // The view follows the grid's new layer, while preview_layer_ keeps its own for the return
        // to Preview.
        showLayer(l);
    });
}

// No flip, X, Y, both, and round again.
void SmPreviewBox::nextFlip() {
    editOptions([](SmPixmapOptions& o) {
        const bool x = o.flipX(), y = o.flipY();
        if (!x && !y) {
            o.setFlipX(true);
        } else if (x && !y) {
            o.setFlipX(false);
            o.setFlipY(true);
        } else if (!x) {
            // Y alone is set at this point, so adding X gives both.
            o.setFlipX(true);
        } else {
            o.setFlipX(false);
            o.setFlipY(false);
        }
    });
}

void SmPreviewBox::stepPreviewLayer(bool shift) {
    // Moves the view only and leaves the grid's options alone, so it works without a grid.
    int l = preview_layer_ + (shift ? -1 : 1);
    if (l < 1) l = 10;
    if (l > 10) l = 1;
    preview_layer_ = l;
    preview_layer_action_->setEncoderText(2, preview_layer_text(l));
    showLayer(l);
}

// The box counts layers from 1 and the view from 0: layer 1 becomes 0, the text layer 9 becomes 8
// and the whole output 10 becomes 9.
void SmPreviewBox::showLayer(int layer) { view_->setLayer(unsigned(layer - 1)); }

QWidget* make_preview_box(QWidget* parent, int id) { return new SmPreviewBox(parent, id); }
