#pragma once
// The screen-capture mode's window: "All Feeds", a row of tiles (each feed's number and name,
// latest picture and streamed rate), the buttons that add a feed and remove the selected one, the
// "Edit Feed" switch for the editor of the selected feed and the network interface list.
#include <QFrame>
#include <QMainWindow>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ScreenCapture {

class EditWidget;

// One feed's tile.
class FeedWidget : public QFrame {
    Q_OBJECT
public:
    explicit FeedWidget(QWidget* parent = nullptr);

signals:
    void feedSelected(uint id);

public slots:
    void setPixmap(const QPixmap& pixmap, const QRect&);
    void setName(const QString& name);
    void setActualFPS(uint fps);
    void setId(uint id);
    void setSelected(bool on);
    void setIsActive(bool active);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showName();
    void retranslateUi();

    QLabel* name_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* rate_ = nullptr;
    uint feed_id_ = 0;
    QString feed_name_;
};

class Window : public QMainWindow {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

public slots:
    // Makes the network list's current entry the server's interface (the index is not used).
    void setInterface(int);
    void populateFeeds();
    void addFeed();
    // Asks "Remove feed n : name?" and removes the selected feed on OK; the list never ends empty.
    void removeFeed();
    void setSelected(bool force, uint feedId);
    void setEditWidgetActive(bool on);

protected:
    // Every 2 s: lists the interfaces again and moves to the first when the active one is gone.
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    FeedWidget* tileAt(int index) const;
    void retranslateUi();
    // "Add" is off while the list is full, and its tip says why.
    void updateAddButton();

    QPointer<EditWidget> editWidget_;
    QVBoxLayout* centralLayout_ = nullptr;
    QWidget* feedsContainer_ = nullptr;
    QHBoxLayout* feedsLayout_ = nullptr;
    uint selectedFeed_ = 0;
    QComboBox* networkCombo_ = nullptr;
    QGroupBox* feedsBox_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QCheckBox* editFeed_ = nullptr;
    QLabel* networkLabel_ = nullptr;
    int refreshTimerId_ = 0;
};

}  // namespace ScreenCapture
