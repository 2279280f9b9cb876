#pragma once
// The common base of the console program's top-level windows: a black window that sends the PC
// keyboard to the core, turns a close into a quit request, and keeps the geometry of the monitor
// it serves in the screen table; and the container that holds that monitor's console windows.
#include <QPointer>
#include <QWidget>
#include <cstdint>

// Screen-table flags the top-level windows keep besides the screen code's own.
inline constexpr uint16_t monitor_served = 0x01;      // a box container holds the monitor's windows
inline constexpr uint16_t monitor_unclaimed = 0x08;   // cleared when a container takes the monitor
inline constexpr uint16_t monitor_maximised = 0x20;   // its window is maximised or full screen

class BoxContainer : public QWidget {
    Q_OBJECT
public:
    BoxContainer(int monitor, QWidget* parent);
    ~BoxContainer() override;

    int monitorNumber() const { return monitor; }
    void relayoutWindows();

public slots:
    void setMonitor(int i);
    // Moves the console window's widget in, unless it is here already; the window framework's
    // placement calls it (by name: it lives below the shell) for a window put on this monitor.
    void addWindow(int windowId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int monitor = -1;
};

class RootWindow : public QWidget {
    Q_OBJECT
public:
    explicit RootWindow(int monitor, QWidget* parent = nullptr);

    BoxContainer* boxContainer() const { return container; }
    // Takes the monitor's stored geometry when one is stored (larger than 800 by 600).
    void setMonitorNumber(int monitor);

signals:
    void quitRequested();

public slots:
    // Brings a window that lies on no screen back onto the primary one.
    void checkPosition();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recordGeometry(bool with_size);

    QPointer<BoxContainer> container;
};

// A window that shows one monitor's console windows and nothing else.
class MonitorWindow : public RootWindow {
    Q_OBJECT
public:
    explicit MonitorWindow(int monitor, QWidget* parent = nullptr);
};
