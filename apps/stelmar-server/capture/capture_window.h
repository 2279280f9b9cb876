#pragma once
// The screen-capture mode's window: one tile per feed (its name and latest picture), and the
// buttons that add a feed and remove the selected one.
#include <QMainWindow>

class QHBoxLayout;

namespace ScreenCapture {

class Window : public QMainWindow {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

public slots:
    void populateFeeds();
    void addFeed();
    void removeFeed();

private:
    QHBoxLayout* feedsLayout_ = nullptr;
    int selectedFeed_ = 0;
};

}  // namespace ScreenCapture
