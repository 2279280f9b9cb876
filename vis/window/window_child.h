#pragma once
// The base of the panes a visualiser window arranges (3D panes and the stage-plot pane): a frame
// that shows which pane is active, a tool bar at the top, the pane's own menus that the window
// merges into its menu bar while the pane is active, and the request to become the active pane.
#include <vector>

#include <QFrame>
#include <QPointer>

class QAction;
class QMenu;
class QToolBar;
class QVBoxLayout;

namespace Vis {

class WindowChild : public QFrame {
    Q_OBJECT
public:
    explicit WindowChild(QWidget* parent = nullptr);
    ~WindowChild() override;

    bool isActive() const { return active; }
    QToolBar* toolBar() const { return toolbar; }
    QVBoxLayout* paneLayout() const { return layout; }
    static QIcon toolIcon(const QString& name);
    // The program's window icon, from the same compiled-in pictures.
    static QIcon programIcon();
    QAction* hideToolbarAction();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<QPointer<QMenu>> menus;

Q_SIGNALS:
    void requestMakeActive(Vis::WindowChild* w);

public Q_SLOTS:
    void setActive(bool active);
    void setOnlyWindow(bool b = true);
    virtual void showToolbar();
    virtual void hideToolbar();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    bool active = false;
    QToolBar* toolbar;
    QVBoxLayout* layout;
    QAction* hideAction = nullptr;
};

}  // namespace Vis
