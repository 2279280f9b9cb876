/*
 * Shows the shared visualiser settings as check boxes, sliders and radio buttons and signals each
 * change the operator makes. A render option word is spread over the boxes by setRenderOptions()
 * and put together again by updateRenderOptions(), both reading the same table. Brightness travels
 * as a fraction outside and as whole percent on the sliders. attach() loads the controls and then
 * connects them to the settings. When the program has a hook for choosing a console, a Network tab
 * is added, where a click on a row passes the console's address to that hook.
 */
#include "vis/window/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/input/setup_options.h"
#include "core/platform/network_interfaces.h"
#include "media/src/file_utils.h"
#include "media/src/network_interface_combo.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/window/console_list_model.h"

namespace Vis {

namespace {

// This bit has no check box: the two radio buttons carry it, and set means the new renderer.
constexpr uint32_t new_rendering = 0x400;

// The check boxes against their render option bits: on means the bit set, or clear.
struct OptionBox {
    // Becomes the box's object name, by which checkBox() finds it. It may say the opposite of the
    // label: "hideAllBeams" is the box "Draw beams".
    const char* name;
    const char* text;
    // Null for a box without a tool tip.
    const char* tip;
    uint32_t bit;
    // The value of the bit when the box is ticked. False turns the sense round: ticking "Draw
    // beams" clears 0x1, and clearing the tick sets it.
    bool onSets;
    bool advanced;   // in the new renderer's group
};
// Position matters: boxes[] runs parallel to this table, and the three indices below it point into
// it. The eleven bits together with new_rendering add up to options_mask, 0x1FD1D, so a row added
// here needs its bit in the mask, and the array and the loops need the new count.
const OptionBox option_boxes[11] = {
    {"hideAllBeams", "Draw beams", nullptr, 0x1, false, false},
    {"hideMultiElementBeams", "Draw beams from multi-element fixtures", nullptr, 0x4, false, false},
    {"hideStaticColourMixBeams", "Draw beams from static colour mixing fixtures", nullptr, 0x8, false, false},
    {"hideStaticBeams", "Draw beams from static fixtures", nullptr, 0x10, false, false},
    {"hideProjIfNoBeam", "Draw projected light even when beam is not drawn", nullptr, 0x100, false, false},
    {"blurEdges", "Smooth edges",
     "Blur edges to make them appear smoother.  May not be needed on hi-DPI screens such as Apple Retina displays.", 0x800, false,
     true},
    {"renderShadows", "Render shadows", "Draw shadows. This may slow down the visualiser.", 0x1000, false, true},
    {"fixturesCastShadows", "Fixtures cast shadows", "This may slow down rendering.", 0x2000, true, true},
    {"highQualityBeams", "High quality beams", "Render higher quality beams.  This will slow down rendering.", 0x4000, true, true},
    {"showSelectedFixtures", "Highlight selected fixtures", "Draw a red glow around currently selected fixtures.", 0x8000, false,
     true},
    {"extraGlFinishes", "Extra thread sync to fix flickering beams",
     "This option will slow down rendering but may stop beams from flickering.", 0x10000, true, true},
};
// Only these follow the renderer choice; the other options of the group stay as they are.
constexpr int blur_edges = 5, render_shadows = 6, fixtures_cast_shadows = 7;

// The texts are looked up under "settingsDialog", which is not the class name, so a plain tr()
// would not find them.
QString tr_dialog(const char* text) { return QCoreApplication::translate("settingsDialog", text); }

// The scale is whole percent with 100 at the top; the caller picks the lowest value.
QSlider* brightness_slider(QWidget* parent, const char* name, int minimum) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(minimum, 100);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(10);
    return s;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
    // The option word and the connection state travel by their own names, also through queued
    // connections and signal spies.
    qRegisterMetaType<RenderOptions>("Vis::RenderOptions");
    qRegisterMetaType<ConnectionState>("Vis::ConnectionState");
    setObjectName(QStringLiteral("settingsDialog"));
    resize(422, 721);
    setWindowTitle(tr_dialog("Quillon Settings"));
    auto* grid = new QGridLayout(this);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(tabWidget, 0, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, 1, 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Made without a parent: addTab() below hands the page to the tab widget, which then owns it.
    auto* rendering = new QWidget;
    rendering->setObjectName(QStringLiteral("renderingTab"));
    auto* column = new QVBoxLayout(rendering);
    auto* beams = new QGroupBox(tr_dialog("Beams"), rendering);
    beams->setObjectName(QStringLiteral("groupBox"));
    auto* beamColumn = new QVBoxLayout(beams);
    column->addWidget(beams);

    auto* frame = new QFrame(rendering);
    frame->setObjectName(QStringLiteral("frame_2"));
    frame->setFrameShape(QFrame::NoFrame);
    auto* sliders = new QGridLayout(frame);
    sliders->setObjectName(QStringLiteral("gridLayout"));
    sliders->setSpacing(6);
    auto* roomLabel = new QLabel(tr_dialog("Room brightness"), frame);
    roomLabel->setObjectName(QStringLiteral("label_4"));
    roomBrightnessSlider = brightness_slider(frame, "roomBrightnessSlider", 0);
    roomBrightnessSlider->setWhatsThis(tr_dialog("This illuminates the room."));
    auto* beamLabel = new QLabel(tr_dialog("Beam brightness"), frame);
    beamLabel->setObjectName(QStringLiteral("label_3"));
    beamLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The beam slider stops at 1 percent, while the room slider goes down to 0.
    beamBrightnessSlider = brightness_slider(frame, "beamBrightnessSlider", 1);
    sliders->addWidget(roomLabel, 1, 0);
    sliders->addWidget(roomBrightnessSlider, 1, 1);
    sliders->addWidget(beamLabel, 2, 0);
    sliders->addWidget(beamBrightnessSlider, 2, 1);
    column->addWidget(frame);

    auto* version = new QGroupBox(tr_dialog("OpenGL Version"), rendering);
    version->setObjectName(QStringLiteral("openGlVersionBox"));
    auto* versionColumn = new QVBoxLayout(version);
    openGl2Button = new QRadioButton(tr_dialog("Old rendering"), version);
    openGl2Button->setObjectName(QStringLiteral("openGl2Button"));
    openGl3Button = new QRadioButton(tr_dialog("New rendering (requires OpenGL 3.3)"), version);
    openGl3Button->setObjectName(QStringLiteral("openGl3Button"));
    // Holds only until setRenderOptions() loads the real choice. The two buttons share a parent,
    // so Qt keeps just one of them on.
    openGl3Button->setChecked(true);
    versionColumn->addWidget(openGl2Button);
    versionColumn->addWidget(openGl3Button);
    column->addWidget(version);

    openGl3OptionsBox = new QGroupBox(tr_dialog("Advanced Rendering"), rendering);
    openGl3OptionsBox->setObjectName(QStringLiteral("openGl3OptionsBox"));
    auto* advancedColumn = new QVBoxLayout(openGl3OptionsBox);
    column->addWidget(openGl3OptionsBox);
    column->addStretch(1);

    for (int i = 0; i < 11; ++i) {
        const OptionBox& o = option_boxes[i];
        // The parent decides more than the place: boxes in the advanced group are greyed out along
        // with it.
        auto* b = new QCheckBox(tr_dialog(o.text), o.advanced ? static_cast<QWidget*>(openGl3OptionsBox) : beams);
        b->setObjectName(QString::fromLatin1(o.name));
        if (o.tip) b->setToolTip(tr_dialog(o.tip));
        (o.advanced ? advancedColumn : beamColumn)->addWidget(b);
        // clicked comes from the operator and not from setChecked(), so loading the boxes in
        // setRenderOptions() sends no options out. With toggled, each box loaded would send a
        // half-loaded word.
        connect(b, &QCheckBox::clicked, this, &SettingsDialog::updateRenderOptions);
        boxes[i] = b;
    }
    tabWidget->addTab(rendering, tr_dialog("3D Settings"));
    // Only the stand-alone visualiser follows a console; the console's own dialog has no such tab.
    if (vis_hooks().choose_console) buildNetworkTab();
    tabWidget->setCurrentIndex(0);

    // Unlike clicked on the boxes, valueChanged also fires when the program moves a slider, so
    // setBeamBrightness() and setRoomBrightness() signal too if the value changes.
    connect(beamBrightnessSlider, &QSlider::valueChanged, this, &SettingsDialog::updateBeamBrightness);
    connect(roomBrightnessSlider, &QSlider::valueChanged, this, &SettingsDialog::updateRoomBrightness);
    // Qt has already switched the buttons when clicked arrives, so both slots read the new choice.
    for (QRadioButton* r : {openGl2Button, openGl3Button}) {
        connect(r, &QRadioButton::clicked, this, &SettingsDialog::checkRendererOptions);
        connect(r, &QRadioButton::clicked, this, &SettingsDialog::updateRenderOptions);
    }
    version->setVisible(true);
    version->setEnabled(true);
    openGl3OptionsBox->setVisible(true);
    // The group stays grey until setRenderOptions() learns which renderer is in use.
    openGl3OptionsBox->setEnabled(false);
}

// Creates ipAddrCombo, consoleView and consoleList. Where this tab is not built the three stay
// null, and the slots that use them test for that first.
void SettingsDialog::buildNetworkTab() {
    auto* network = new QWidget;
    network->setObjectName(QStringLiteral("networkTab"));
    auto* column = new QVBoxLayout(network);
    column->setObjectName(QStringLiteral("verticalLayout_4"));
    auto* portLabel = new QLabel(tr_dialog("Quillon network port"), network);
    portLabel->setObjectName(QStringLiteral("label"));
    column->addWidget(portLabel);
    ipAddrCombo = new QComboBox(network);
    ipAddrCombo->setObjectName(QStringLiteral("ipAddrCombo"));
    ipAddrCombo->setWhatsThis(tr_dialog("This is the network interface that Quillon is using"));
    column->addWidget(ipAddrCombo);
    auto* frame = new QFrame(network);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    auto* row = new QHBoxLayout(frame);
    row->setSpacing(0);
    auto* label = new QLabel(tr_dialog("Select a Corvane console to connect"), frame);
    label->setObjectName(QStringLiteral("label_2"));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* refresh = new QPushButton(tr_dialog("Refresh"), frame);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    row->addWidget(label);
    row->addWidget(refresh);
    column->addWidget(frame);
    consoleView = new QTableView(network);
    consoleView->setObjectName(QStringLiteral("consoleView"));
    consoleView->setWhatsThis(tr_dialog("This is a list of consoles on the network.  Click on one to connect to it."));
    consoleView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    consoleView->setSelectionMode(QAbstractItemView::SingleSelection);
    consoleView->setSelectionBehavior(QAbstractItemView::SelectRows);
    consoleView->setShowGrid(false);
    consoleView->horizontalHeader()->hide();
    consoleView->verticalHeader()->hide();
    for (QHeaderView* h : {consoleView->horizontalHeader(), consoleView->verticalHeader()}) {
        h->setDefaultSectionSize(20);
        h->setMinimumSectionSize(20);
    }
    consoleView->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(consoleView);
    consoleList = new ConsoleListModel(this);
    consoleView->setModel(consoleList);
    connect(refresh, &QPushButton::clicked, this, &SettingsDialog::refreshNetworkTab);
    connect(consoleView, &QTableView::clicked, this, &SettingsDialog::listClicked);
    tabWidget->addTab(network, tr_dialog("Network"));
    // The first call fills the combo and also makes its connection to updateInterface(), which is
    // why none is made above.
    reconnectInterfaceCombo();
    updateConsoleList();
}

// Filling the combo moves its current index, which would look like the operator picking an
// interface and set off updateInterface(). The connection is therefore cut during the fill and
// made again afterwards.
void SettingsDialog::reconnectInterfaceCombo() {
    if (!ipAddrCombo) return;
    disconnect(ipAddrCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &SettingsDialog::updateInterface);
    fill_network_interface_combo(ipAddrCombo);
    connect(ipAddrCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &SettingsDialog::updateInterface);
}

// Qt reports index -1 when a combo has no current entry, and that is no choice to act on. Past
// this test the index is not used: the helper is given the combo itself.
void SettingsDialog::updateInterface(int index) {
    if (!ipAddrCombo || index < 0) return;
    // The program re-opens its sockets on the new interface (its hook), and the consoles are asked
    // again there.
    if (apply_network_interface_combo(ipAddrCombo))
        refreshConsoleList();
}

// The column and row sizes do not follow the contents by themselves, so they are fitted again
// after each update of the model made here.
void SettingsDialog::updateConsoleList() {
    if (!consoleList) return;
    consoleList->updateConsoleList();
    consoleView->resizeColumnsToContents();
    consoleView->resizeRowsToContents();
}

// Goes further than updateConsoleList(): the model forgets the consoles it has heard, so the table
// starts again from those that answer.
void SettingsDialog::refreshConsoleList() {
    if (!consoleList) return;
    consoleList->refreshConsoleList();
    consoleView->resizeColumnsToContents();
    consoleView->resizeRowsToContents();
}

// Besides asking for consoles again, this lists the host's interfaces anew, so one plugged in
// since the tab was built can be picked.
void SettingsDialog::refreshNetworkTab() {
    refreshConsoleList();
    reconnectInterfaceCombo();
}

// The model answers 0 for a row that cannot be followed from here, so a click on such a row does
// nothing.
void SettingsDialog::listClicked(const QModelIndex& index) {
    if (!consoleList) return;
    const uint32_t ip = consoleList->consoleAddress(index.row());
    if (ip != 0) setConIpAddr(ip);
}

void SettingsDialog::setConIpAddr(uint ip) {
    // The follower asks that console next; the one already linked is kept as it is.
    if (vis_hooks().choose_console) vis_hooks().choose_console(ip);
}

// Only the state goes on to the list, where it marks the followed row; the text that comes with it
// is not used.
void SettingsDialog::setConnectionState(ConnectionState state, const QString&) {
    if (consoleList) consoleList->setConnectionState(state);
}

// The render configuration has no editor in either program: its values stay at the table's
// defaults, which the shaders are built with.
void SettingsDialog::setRenderConfig(RenderConfig&) {}

void SettingsDialog::renderConfigFloatValueChanged(ConfigFloat, float) {}

void SettingsDialog::renderConfigBoolValueChanged(ConfigBool, bool) {}

// Takes the name from the first column of the option table, such as "blurEdges". The match is
// exact, and an unknown name gives null.
QCheckBox* SettingsDialog::checkBox(const char* objectName) const {
    for (QCheckBox* b : boxes)
        if (b->objectName() == QLatin1String(objectName)) return b;
    return nullptr;
}

// A box is ticked when its bit agrees with onSets. With 0x401, bit 0x1 is set but onSets is false,
// so "Draw beams" is cleared; 0x1000 is clear and onSets is false, so "Render shadows" is ticked;
// 0x2000 is clear and onSets is true, so "Fixtures cast shadows" is cleared.
void SettingsDialog::setRenderOptions(RenderOptions options) {
    for (int i = 0; i < 11; ++i) {
        const bool set = (options & option_boxes[i].bit) != 0;
        boxes[i]->setChecked(set == option_boxes[i].onSets);
    }
    const bool gl3 = (options & new_rendering) != 0;
    (gl3 ? openGl3Button : openGl2Button)->setChecked(true);
    // While the group is disabled its boxes stay grey, whatever checkRendererOptions() sets on
    // them one by one.
    openGl3OptionsBox->setEnabled(gl3);
    // setChecked() on the radio buttons emits no clicked, so the slot has to be called by hand
    // here.
    checkRendererOptions();
}

// Only the options the old renderer cannot draw follow the renderer buttons; the group keeps the
// state the dialog was opened with, and the other options stay to hand on either renderer.
void SettingsDialog::checkRendererOptions() {
    const bool gl3 = openGl3Button->isChecked();
    // Disabling a box keeps its tick, and updateRenderOptions() still counts it, so the choice
    // survives a spell with the old renderer.
    for (int i : {blur_edges, render_shadows, fixtures_cast_shadows}) boxes[i]->setEnabled(gl3);
}

// Cuts to whole percent, so 0.756 becomes 75, and the slider holds the result within its range:
// 0.004 gives 0 and ends up at 1. After attach() a moved slider also sends the cut value, here
// 0.75, back to the settings.
void SettingsDialog::setBeamBrightness(float value) { beamBrightnessSlider->setValue(int(std::trunc(value * 100))); }

// Turns percent back into a fraction, so 75 goes out as 0.75.
void SettingsDialog::updateBeamBrightness(int value) { Q_EMIT beamBrightnessChanged(float(value) / 100.0f, true); }

// Cuts to whole percent as for the beams, but here 0 is kept, since the room may be fully dark.
void SettingsDialog::setRoomBrightness(float value) { roomBrightnessSlider->setValue(int(std::trunc(value * 100))); }

void SettingsDialog::updateRoomBrightness(int value) { Q_EMIT roomBrightnessChanged(float(value) / 100.0f, true); }

void SettingsDialog::setCameraEnabled(bool on) {
    // A repeated state must stop here: a second "off" would send the slider values out again over
    // whatever the settings hold by then.
    if (on == cameraEnabled) return;
    cameraEnabled = on;
    // The sliders keep their positions while the camera has the brightness, and those positions
    // are what is sent when it lets go. They have not moved, so valueChanged would not do it.
    beamBrightnessSlider->setEnabled(!on);
    roomBrightnessSlider->setEnabled(!on);
    if (!on) {
        // The DMX camera let go of the brightness: the settings take the sliders' values back.
        Q_EMIT beamBrightnessChanged(float(beamBrightnessSlider->value()) / 100.0f, true);
        Q_EMIT roomBrightnessChanged(float(roomBrightnessSlider->value()) / 100.0f, true);
    }
}

// The reverse of setRenderOptions(), building the whole word anew at each click. With "Draw beams"
// cleared, false equals its onSets and 0x1 is set; with "High quality beams" ticked, true equals
// its onSets and 0x4000 is set.
void SettingsDialog::updateRenderOptions() {
    uint32_t options = 0;
    for (int i = 0; i < 11; ++i)
        if (boxes[i]->isChecked() == option_boxes[i].onSets) options |= option_boxes[i].bit;
    if (openGl3Button->isChecked()) options |= new_rendering;
    // The mask tells the receiver which bits this word speaks for. Bit 0x2, for one, is outside
    // it, so its 0 here is not a choice.
    Q_EMIT renderOptionsChanged(options, options_mask);
}

// Each call adds another set of connections, so a dialog should be attached once; a second call
// would deliver every change twice. Null leaves the dialog unwired.
void SettingsDialog::attach(Settings* s) {
    if (!s) return;
    setRenderOptions(s->renderOptions);
    setBeamBrightness(s->beamBrightness);
    setRoomBrightness(s->roomBrightness);
    setCameraEnabled(s->DMXCameraEnabled);
    setConnectionState(s->connectionState, s->connectionInfo);
    // The dialog stays open while the operator links to a console from its list: the state letter
    // of that row would otherwise keep showing the state from before the click.
    connect(s, &Settings::connectionStateChanged, this, [this](int32_t state, const QString& info) { setConnectionState(state, info); });
    connect(this, &SettingsDialog::renderOptionsChanged, s, &Settings::setRenderOptions);
    connect(this, &SettingsDialog::beamBrightnessChanged, s, &Settings::setBeamBrightness);
    connect(this, &SettingsDialog::roomBrightnessChanged, s, &Settings::setRoomBrightness);
    // From here on the camera can grey out the sliders at any time; the state it had at loading
    // was applied above.
    connect(s, &Settings::DMXCameraEnabledChanged, this, &SettingsDialog::setCameraEnabled);
}

}  // namespace Vis
