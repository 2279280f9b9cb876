#pragma once
// The screen-capture mode's window: one tile per feed (its name and latest picture), the buttons
// that add a feed and remove the selected one, and the editor of the selected feed.
#include <QMainWindow>

class QComboBox;
class QHBoxLayout;

namespace ScreenCapture {

class EditWidget;

class Window : public QMainWindow {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

public slots:
    void populateFeeds();
    void addFeed();
    void removeFeed();
    void setSelected(bool force, uint feedId);
    // Makes the network list's current entry the server's interface (the index is not used).
    void setInterface(int);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every 2 s: lists the interfaces again and moves to the first when the active one is gone.
    void timerEvent(QTimerEvent* event) override;

private:
    EditWidget* editWidget_ = nullptr;
    QHBoxLayout* feedsLayout_ = nullptr;
    int selectedFeed_ = 0;
    QComboBox* networkCombo_ = nullptr;
    int refreshTimerId_ = 0;
};

}  // namespace ScreenCapture
