#pragma once
// The editor of one screen-capture feed: its name, monitor, capture area, streaming output size
// and rate, and its DMX output's switch, intensity and status. The feed is reached only through
// the connections made when it is bound.
#include "apps/stelmar-server/capture/dmx_setup_dialog.h"
#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/capture/screen_geometry.h"

#include <QMetaObject>
#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace ScreenCapture {

class EditWidget : public QWidget {
    Q_OBJECT
public:
    explicit EditWidget(QWidget* parent = nullptr);
    ~EditWidget() override;
    void disconnectFeed();

public slots:
    void connectFeed(ScreenCapture::Feed& feed);
    void onCaptureAreaChange(QRect area);
    void updateFeedErrors(ScreenCapture::Feed::Errors errors);
    void updateScreenCombo();
    void updateDmxMessage(bool error, QString message);
    // Runs the DMX setup dialog of the bound feed's output, modally.
    void dmxConfig();

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    int monitor_entries_ = 9;
    QGroupBox* positionBox_;
    QLabel* feedNameLabel_;
    QGroupBox* captureArea_;
    QLabel* monitorLabel_;
    QLabel* topLeftX_;
    QLabel* areaWidth_;
    QLabel* topLeftY_;
    QLabel* areaHeight_;
    QGroupBox* streaming_;
    QLabel* outWidth_;
    QLabel* outHeight_;
    QLabel* fpsLabel_;
    QGroupBox* dmxGroup_;
    QPushButton* dmxConfigure_;
    QLabel* intensityLow_;
    QLabel* intensityHigh_;
    std::vector<QMetaObject::Connection> connections_;
    QLineEdit* feedName_;
    QComboBox* monitorCombo_;
    QSpinBox* areaX_;
    QSpinBox* areaY_;
    QSpinBox* areaW_;
    QSpinBox* areaH_;
    QCheckBox* aspectRatio_;
    QCheckBox* bilinearScale_;
    QSpinBox* outW_;
    QSpinBox* outH_;
    QSpinBox* fps_;
    QCheckBox* dmxEnable_;
    QLabel* dmxStatus_;
    QSlider* dmxIntensity_;
    ScreenGeometryScene* geometryScene_;
    ScreenGeometryView* geometryView_;
    DMXSetupDialog dmxSetup_;
};

}  // namespace ScreenCapture
