/*
 * Lets the user edit one feed's DMX output, moving values between the controls and the feed's
 * engine. setFeed copies the engine's settings into the controls under the engine's lock and keeps
 * a shared pointer to the engine; after that, edits change the controls alone. OK and Apply both
 * go through store, which takes the lock once and hands the values over together. Meanwhile small
 * slots keep the controls consistent: one layout group ticked, a universe range that fits the
 * output type, a spacing no smaller than the pixel type.
 */
#include "apps/stelmar-server/capture/dmx_setup_dialog.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/feed.h"
#include "core/services/data_paths.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

namespace ScreenCapture {

namespace {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QSpinBox* spin(const char* name, int low, int high, QWidget* parent) {
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(low, high);
    return box;
}

// The start universe each output type can reach, by the Type list's order.
struct UniverseRange {
    int low, high;
};
// The index is also the DmxProtocol value, so the enum, this table and the names added to type_
// must keep one order. The last entry pins the universe to 1.
constexpr UniverseRange universe_ranges[] = {{0, 64}, {1, 64}, {1, 1}};

}  // namespace

DMXSetupDialog::DMXSetupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("DMXSetupDialog");
    setWindowTitle(tr("Dialog"));
    resize(320, 331);
    auto* column = named(new QVBoxLayout(this), "verticalLayout");

    auto* output = named(new QGroupBox(tr("Output"), this), "groupBox");
    auto* outputForm = named(new QFormLayout(output), "formLayout_2");
    type_ = named(new QComboBox(output), "type");
    outputForm->addRow(named(new QLabel(tr("Type"), output), "typeLabel"), type_);
    universe_ = spin("universe", 0, 255, output);
    outputForm->addRow(named(new QLabel(tr("Start universe"), output), "startUniverseLabel"), universe_);
    column->addWidget(output);

    simple_group_ = named(new QGroupBox(tr("Simple setup"), this), "simpleGroup");
    simple_group_->setCheckable(true);
    simple_group_->setChecked(false);
    auto* simpleForm = named(new QFormLayout(simple_group_), "formLayout_3");
    fixture_ = named(new QLineEdit(simple_group_), "fixture");
    simpleForm->addRow(named(new QLabel(tr("Pixel/fixture type"), simple_group_), "pixelFictureTypeLabel"), fixture_);
    auto* size = named(new QHBoxLayout(), "horizontalLayout_2");
    // 1000 repeats max_pixel_grid from dmx_output.h, so the two have to change together.
    width_ = spin("width", 0, 1000, simple_group_);
    height_ = spin("height", 0, 1000, simple_group_);
    size->addWidget(named(new QLabel(tr("Width"), simple_group_), "label_3"));
    size->addWidget(width_);
    size->addWidget(named(new QLabel(tr("Height"), simple_group_), "label_2"));
    size->addWidget(height_);
    simpleForm->addRow(named(new QLabel(tr("Grid size (pixels)"), simple_group_), "gridSizeLabel"), size);
    auto* address = named(new QHBoxLayout(), "horizontalLayout");
    start_ = spin("start", 0, 512, simple_group_);
    spacing_ = spin("spacing", 1, 50, simple_group_);
    address->addWidget(named(new QLabel(tr("Start"), simple_group_), "label_4"));
    address->addWidget(start_);
    address->addWidget(named(new QLabel(tr("Spacing"), simple_group_), "label"));
    address->addWidget(spacing_);
    simpleForm->addRow(named(new QLabel(tr("DMX address"), simple_group_), "startAddressLabel"), address);
    column->addWidget(simple_group_);

    advanced_group_ = named(new QGroupBox(tr("Advanced setup"), this), "advancedGroup");
    advanced_group_->setCheckable(true);
    advanced_group_->setChecked(false);
    auto* advancedForm = named(new QFormLayout(advanced_group_), "formLayout_4");
    auto* fileRow = named(new QHBoxLayout(), "horizontalLayout_3");
    file_ = named(new QLineEdit(advanced_group_), "file");
    browse_ = named(new QPushButton(tr("Browse..."), advanced_group_), "browse");
    fileRow->addWidget(file_);
    fileRow->addWidget(browse_);
    advancedForm->addRow(named(new QLabel(tr("Corvane show file"), advanced_group_), "label_5"), fileRow);
    grid_ = named(new QComboBox(advanced_group_), "grid");
    advancedForm->addRow(named(new QLabel(tr("Grid number"), advanced_group_), "gridNumberLabel"), grid_);
    column->addWidget(advanced_group_);

    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel,
                                               Qt::Horizontal, this),
                          "buttonBox");
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DMXSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Apply stores the settings as OK does and leaves the dialog open.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { store(); });

    // Filled before typeChanged is connected, so selecting the first entry here doesn't narrow the
    // universe range; setFeed does that by calling typeChanged itself.
    for (const char* name : {"Art-Net", "sACN", "Polvane"}) type_->addItem(QString::fromLatin1(name));
    completer_ = new QCompleter(QStringList{"RGB", "RGBD", "DRGB", "RGBW", "RGBA", "RGBAW", "RGBS"}, this);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    fixture_->setCompleter(completer_);
    simple_group_->setChecked(true);
    advanced_group_->setChecked(false);
    connect(simple_group_, &QGroupBox::toggled, this, &DMXSetupDialog::simpleGroupChecked);
    connect(advanced_group_, &QGroupBox::toggled, this, &DMXSetupDialog::advancedGroupChecked);
    connect(browse_, &QPushButton::clicked, this, &DMXSetupDialog::browseClicked);
    connect(type_, qOverload<int>(&QComboBox::currentIndexChanged), this, &DMXSetupDialog::typeChanged);
    connect(fixture_, &QLineEdit::textChanged, this, &DMXSetupDialog::applySpacingRule);
    file_dialog_ = new QFileDialog(this, QString(), QString(), QString());
    file_dialog_->setFileMode(QFileDialog::ExistingFile);
    file_dialog_->setNameFilter(tr("Corvane show files (*.shw *.sbk)"));
    file_dialog_->setDirectory(show_file_path(QString()));
    // Item index 0 is grid 1: setFeed subtracts one and store adds it back.
    for (int i = 1; i <= 5; ++i) grid_->addItem(tr("Grid %1").arg(i));
    // Channels count from 1, so the range becomes 1 to 512 and a stored start address of 0 shows
    // as 1.
    start_->setMinimum(1);
}

DMXSetupDialog::~DMXSetupDialog() = default;

// A pixel of n channels needs a spacing of at least n.
void DMXSetupDialog::applySpacingRule(const QString& type) { spacing_->setMinimum(std::max(1, int(type.size()))); }

// Unticking this group ticks the other, whose toggled signal comes back through
// advancedGroupChecked. That call sets the state this group already has, which emits nothing, so
// the exchange ends there.
void DMXSetupDialog::simpleGroupChecked(bool t) { advanced_group_->setChecked(!t); }

void DMXSetupDialog::advancedGroupChecked(bool t) { simple_group_->setChecked(!t); }

void DMXSetupDialog::browseClicked() {
    if (file_dialog_->exec() != QDialog::Accepted) return;
    const QStringList chosen = file_dialog_->selectedFiles();
    if (!chosen.isEmpty()) file_->setText(chosen.first());
}

void DMXSetupDialog::typeChanged(int i) {
    // A combo box reports -1 when it has no current entry, which would index before the table.
    if (i < 0 || i >= int(std::size(universe_ranges))) return;
    // setRange also moves a value that falls outside: going from Art-Net at universe 0 to sACN
    // gives 1.
    universe_->setRange(universe_ranges[i].low, universe_ranges[i].high);
}

// The type is set before the universe and the pixel type before the spacing, because the first of
// each pair can change the range that holds the second. The slots this sets off touch only
// controls; one that took the engine's lock would deadlock, since std::mutex isn't recursive.
void DMXSetupDialog::setFeed(Feed& feed) {
    engine_ = feed.dmxEngine();
    {
        std::lock_guard<std::mutex> locked(engine_->lock());
        const DmxOutputSettings& s = engine_->settings();
        type_->setCurrentIndex(int(s.protocol));
        universe_->setValue(s.start_universe);
        fixture_->setText(s.fixture_type);
        width_->setValue(s.width);
        height_->setValue(s.height);
        start_->setValue(s.start_address);
        spacing_->setValue(s.spacing);
        simple_group_->setChecked(!s.advanced);
        advanced_group_->setChecked(s.advanced);
        file_->setText(s.show_file);
        // A grid number outside the list, such as 0, selects nothing; store turns index -1 into 0.
        grid_->setCurrentIndex(s.grid_number >= 1 && s.grid_number <= grid_->count() ? s.grid_number - 1 : -1);
    }
    // Called directly as well, because the signals fire only on a change. With Art-Net already
    // current, a stored universe of 200 fits the initial range of 0 to 255 and comes down to 64
    // only here.
    applySpacingRule(fixture_->text());
    typeChanged(type_->currentIndex());
}

// OK closes the dialog only when store succeeds; after a rejected pixel type it stays open with
// the entries intact.
void DMXSetupDialog::accept() {
    if (store()) QDialog::accept();
}

bool DMXSetupDialog::store() {
    if (!engine_) return true;
    bool taken = false;
    {
        std::lock_guard<std::mutex> locked(engine_->lock());
        // Runs before the other writes because it is the one that can refuse, which leaves the
        // settings as they were.
        taken = engine_->setFixtureType(fixture_->text());
        if (taken) {
            DmxOutputSettings& s = engine_->settings();
            s.protocol = DmxProtocol(std::clamp(type_->currentIndex(), 0, 2));
            s.start_universe = universe_->value();
            s.width = width_->value();
            s.height = height_->value();
            s.start_address = start_->value();
            s.spacing = spacing_->value();
            s.advanced = advanced_group_->isChecked();
            engine_->setShowFile(file_->text(), grid_->currentIndex() + 1);
            engine_->setResizePending();
        }
    }
    // Shown after the lock is released: the box runs its own event loop until dismissed, and
    // holding the lock that long would stall the engine's passes.
    if (!taken) QMessageBox::warning(nullptr, QStringLiteral("Tessary"), tr("Fixture type cannot be empty or contain invalid letters."));
    return taken;
}

}  // namespace ScreenCapture
