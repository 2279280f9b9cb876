#pragma once
// The screen-capture mode's window: "All Feeds", a row of tiles (each feed's number and name,
// latest picture and streamed rate), the buttons that add a feed and remove the selected one, the
// "Edit Feed" switch for the editor of the selected feed and the network interface list.
#include <QFrame>
#include <QMainWindow>
#include <QPointer>

class QHBoxLayout;

namespace Ui {
class FeedWidget;
class ScreenCaptureWindow;
}

namespace ScreenCapture {

class EditWidget;

// One feed's tile.
class FeedWidget : public QFrame {
    Q_OBJECT
public:
    explicit FeedWidget(QWidget* parent = nullptr);
    ~FeedWidget() override;

signals:
    void feedSelected(uint i);

public slots:
    void setPixmap(QPixmap pixmap, QRect);
    void setName(QString str);
    void setActualFPS(uint fps);
    void setId(uint id);
    void setSelected(bool b);
    void setIsActive(bool isActive);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showName();

    QSize previewSize;
    Ui::FeedWidget* ui;
    uint feedId;
    QString feedName;
};

class Window : public QMainWindow {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

public slots:
    // Makes the network list's current entry the server's interface (the index is not used).
    void setInterface(int);
    void populateFeeds();
    // A tile for feed feedId, unless there is no such feed or it has one already.
    void addFeedWidget(uint feedId);
    void addFeed();
    // Asks "Remove feed n : name?" and removes the selected feed on OK; the list never ends empty.
    void removeFeed();
    void setSelected(bool force, uint feedId);
    void setEditWidgetActive(bool b);

protected:
    // Every 2 s: lists the interfaces again and moves to the first when the active one is gone.
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    FeedWidget* tileAt(int index) const;

    Ui::ScreenCaptureWindow* ui;
    QWidget* feedsContainer;
    QHBoxLayout* feedsLayout;
    QPointer<EditWidget> editWidget;
    int refreshTimerId = 0;
    uint selectedFeed = 0;
};

}  // namespace ScreenCapture
