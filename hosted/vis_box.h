#pragma once
// VISUALISER (window 36): the live room's 3D view inside the console's window layout, worked from
// the box's soft buttons and encoders: camera and selection modes, the five views, the camera
// encoders, beam and room brightness, the source shown, the renderer and a tick list of render
// settings. The camera, the view and the selection mode are kept in the window record, so window
// layouts store and recall them.
#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/windows/qt_box.h"
#include "vis/view/view.h"

class CvAction;
class CvActionGroup;

namespace Vis {
class Settings;
}

inline constexpr int vis_box_window_id = 36;

class VisBox : public QtBox {
    Q_OBJECT
public:
    VisBox(QWidget* parent, int id);
    ~VisBox() override;

    Vis::View* view() const { return view_; }

    void titleRefresh() override;
    void focusRefresh() override;
    int commandEntered(const QString& text, int commandMode) override;

    // The render settings list: its bitmap from render options and back.
    static uint32_t settingsBitmap(uint32_t renderOptions);
    static uint32_t renderOptionsFromBitmap(uint32_t bitmap);
    static constexpr uint32_t settings_mask = 0xF91D;

public Q_SLOTS:
    void hideBox();
    void viewChanged(int32_t projection);
    void renderOptionsChanged(uint32_t options);
    void roomBrightnessChanged(float value);
    void sourceChanged(uint16_t source);
    void loadParams();
    void connectParams();
    void updateProjectionParam(int32_t projection);
    void showSettingsDialog();
    void setSettings();
    void cancelSettings();
    void disconnectSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createView();
    void deleteView();
    void openSourceList();

    QPointer<Vis::View> view_;
    std::shared_ptr<Vis::Settings> settings_;
    CvActionGroup* modeGroup_ = nullptr;
    CvActionGroup* viewGroup_ = nullptr;
    CvActionGroup* cameraGroup_ = nullptr;
    CvAction* moveCamera_ = nullptr;
    CvAction* selectFixtures_ = nullptr;
    CvAction* selectElements_ = nullptr;
    CvAction* settingsButton_ = nullptr;
    CvAction* views_[5] = {};
    CvAction* newRenderer_ = nullptr;
    CvAction* source_ = nullptr;
    CvAction* beam_ = nullptr;
    CvAction* room_ = nullptr;
    CvAction* resetView_ = nullptr;
    // Azimuth, elevation, distance, zoom, target x, target y, target z.
    CvAction* camera_[7] = {};
    bool roomDark_ = true;
    bool feeding_ = false;
    int pendingChoice_ = 0;
    uint32_t settingsBits_ = 0;
    uint32_t savedSettingsBits_ = 0;
    std::vector<SelectChoice> sourceChoices_;
    std::vector<SelectChoice> settingsChoices_;
    QMetaObject::Connection settingsConnections_[3];
    std::vector<QMetaObject::Connection> viewConnections_;
    std::vector<QMetaObject::Connection> paramConnections_;
};

QWidget* make_vis_box(QWidget* parent, int id);
