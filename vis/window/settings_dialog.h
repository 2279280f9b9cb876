#pragma once
// The visualiser's settings dialog: which beams are drawn, beam and room brightness, the old or the
// new renderer and the new renderer's options. Every change is signalled at once (the window wires
// the signals to the shared settings); OK only closes it, and closing keeps what was changed.
#include <QDialog>
#include <cstdint>

#include "vis/render_config.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableView;
class QModelIndex;

namespace Vis {

class ConsoleListModel;
class Settings;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The render option bits the dialog owns.
    static constexpr uint32_t options_mask = 0x1FD1D;

    explicit SettingsDialog(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabWidget; }
    QCheckBox* checkBox(const char* objectName) const;
    QRadioButton* oldRendering() const { return openGl2Button; }
    QRadioButton* newRendering() const { return openGl3Button; }
    QSlider* beamSlider() const { return beamBrightnessSlider; }
    QSlider* roomSlider() const { return roomBrightnessSlider; }
    // The Network tab's console table and its model (quillon-vis only; null in the console).
    QTableView* consoleTable() const { return consoleView; }
    QComboBox* interfaceCombo() const { return ipAddrCombo; }
    ConsoleListModel* consoleModel() const { return consoleList; }
    // The render configuration's editors (quillon-vis, once a configuration is set; else null).
    QDoubleSpinBox* configFloatEditor(ConfigFloat c) const { return c >= 0 && c < ConfigFloatCount ? floatEditors[c] : nullptr; }
    QCheckBox* configBoolEditor(ConfigBool b) const { return b >= 0 && b < ConfigBoolCount ? boolEditors[b] : nullptr; }

    // Loads the dialog from the shared settings, then wires its signals to them (in that order,
    // so loading sends nothing back).
    void attach(Settings* settings);

Q_SIGNALS:
    void renderOptionsChanged(uint32_t options, uint32_t mask);
    void beamBrightnessChanged(float value, bool updateConsole);
    void roomBrightnessChanged(float value, bool updateConsole);

public Q_SLOTS:
    void setRenderOptions(uint32_t options);
    void checkRendererOptions();
    void setBeamBrightness(float value);
    void updateBeamBrightness(int value);
    void setRoomBrightness(float value);
    void updateRoomBrightness(int value);
    void setCameraEnabled(bool on);
    void updateRenderOptions();
    // The Network tab: the consoles heard, refreshed and picked from.
    void updateConsoleList();
    void refreshConsoleList();
    void refreshNetworkTab();
    void listClicked(const QModelIndex& index);
    // The console to follow: the program's choice of it (the sync starts again unless it is the
    // console linked already).
    void setConIpAddr(uint ip);
    void setConnectionState(int state, const QString& info);
    // The interface picked in the list: the visualiser moves to it and asks for consoles again.
    void updateInterface(int index);
    // The host's interfaces into the list, the one in use chosen.
    void reconnectInterfaceCombo();
    // The two tabs of the render configuration's values, which edit it live and are not saved.
    void setRenderConfig(Vis::RenderConfig& renderConfig);
    void renderConfigFloatValueChanged(Vis::ConfigFloat c, float v);
    void renderConfigBoolValueChanged(Vis::ConfigBool c, bool v);

private:
    void buildNetworkTab();
    void buildConfigTabs(RenderConfig& config);

    QTabWidget* tabWidget = nullptr;
    QSlider* roomBrightnessSlider = nullptr;
    QSlider* beamBrightnessSlider = nullptr;
    QGroupBox* openGl3OptionsBox = nullptr;
    QRadioButton* openGl2Button = nullptr;
    QRadioButton* openGl3Button = nullptr;
    QCheckBox* boxes[11] = {};
    QTableView* consoleView = nullptr;
    QComboBox* ipAddrCombo = nullptr;
    ConsoleListModel* consoleList = nullptr;
    QDoubleSpinBox* floatEditors[ConfigFloatCount] = {};
    QCheckBox* boolEditors[ConfigBoolCount] = {};
    bool cameraEnabled = false;
};

}  // namespace Vis
