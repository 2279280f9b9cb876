#pragma once
// The screen-capture mode's window: one tile per feed (its name and latest picture), the buttons
// that add a feed and remove the selected one, and the editor of the selected feed.
#include <QMainWindow>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditWidget* editWidget_ = nullptr;
    QHBoxLayout* feedsLayout_ = nullptr;
    int selectedFeed_ = 0;
};

}  // namespace ScreenCapture
