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

namespace Ui {
class EditWidget;
}

namespace ScreenCapture {

class EditWidget : public QWidget {
    Q_OBJECT
public:
    explicit EditWidget(QWidget* parent = nullptr);
    ~EditWidget() override;
    void disconnectFeed();

public slots:
    void connectFeed(ScreenCapture::Feed& feed);
    void onCaptureAreaChange(QRectF area);
    void updateFeedErrors(ScreenCapture::Feed::Errors errors);
    void updateScreenCombo();
    // Runs the DMX setup dialog of the bound feed's output, modally.
    void dmxConfig();
    void updateDmxMessage(bool error, QString message);

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int monitor_entries_ = 9;
    Ui::EditWidget* ui;
    ScreenGeometryScene* geometryScene_;
    ScreenGeometryView* geometryView_;
    std::vector<QMetaObject::Connection> connections_;
    DMXSetupDialog dmxSetup_;
};

}  // namespace ScreenCapture
