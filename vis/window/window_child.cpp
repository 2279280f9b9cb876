/*
 * Gives a pane its frame, its tool bar and its ways to ask for activation. Focus, a press on the
 * tool bar or a triggered tool action emits requestMakeActive; the pane does not activate itself,
 * but waits for setActive to be called.
 */
#include "vis/window/window_child.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

// The icons are compiled into the library: registered before the first pane asks for one.
static void init_vis_icon_resources() { Q_INIT_RESOURCE(vis_icons); }

namespace Vis {

WindowChild::WindowChild(QWidget* parent) : QFrame(parent, Qt::WindowFlags()) {
    toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->installEventFilter(this);
    layout = new QVBoxLayout;
    setLayout(layout);
    // Needs the layout made above, as it sets the margins too.
    setOnlyWindow(false);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    connect(toolbar, &QToolBar::actionTriggered, this, [this] { Q_EMIT requestMakeActive(this); });
}

WindowChild::~WindowChild() {
    // Null tells the receivers that no pane is active, instead of handing them one that is being
    // destroyed.
    if (active) Q_EMIT requestMakeActive(nullptr);
    menus.clear();
}

void WindowChild::setActive(bool a) {
    if (a == active) return;
    active = a;
    setForegroundRole(a ? QPalette::Highlight : QPalette::Text);
}

void WindowChild::setOnlyWindow(bool b) {
    setFrameStyle(b ? 0 : int(QFrame::Box));
    layout->setContentsMargins(b ? 0 : 1, b ? 0 : 1, b ? 0 : 1, b ? 0 : 1);
}

void WindowChild::showToolbar() { toolbar->show(); }

void WindowChild::hideToolbar() { toolbar->hide(); }

bool WindowChild::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) Q_EMIT requestMakeActive(this);
    // The event goes on to the tool bar, so the press still works its button.
    return QFrame::eventFilter(watched, event);
}

void WindowChild::focusInEvent(QFocusEvent*) { Q_EMIT requestMakeActive(this); }

static void register_vis_icons() {
    // The static's initialiser runs the registration once, on the first call. Q_INIT_RESOURCE
    // cannot be used inside a namespace, hence the separate function outside Vis.
    static const bool registered = (init_vis_icon_resources(), true);
    (void)registered;
}

QIcon WindowChild::programIcon() {
    register_vis_icons();
    return QIcon(QStringLiteral(":/images/quillon.ico"));
}

QIcon WindowChild::toolIcon(const QString& name) {
    register_vis_icons();
    QIcon icon;
    // For "HideToolbar" this adds :/icons/HideToolbar32.png, then the 64 and 128 pictures, and
    // QIcon picks by the size asked for.
    for (int size : {32, 64, 128}) icon.addFile(QStringLiteral(":/icons/%1%2.png").arg(name).arg(size), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

QAction* WindowChild::hideToolbarAction() {
    // Made on first use and owned by the pane; later calls return the same action.
    if (hideAction) return hideAction;
    hideAction = new QAction(toolIcon(QStringLiteral("HideToolbar")), tr("&Hide toolbar"), this);
    connect(hideAction, &QAction::triggered, this, &WindowChild::hideToolbar);
    return hideAction;
}

}  // namespace Vis
