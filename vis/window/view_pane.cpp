#include "vis/window/view_pane.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/view/view.h"

namespace Vis {

ViewPane::ViewPane(int slot, bool newRendering, QWidget* parent) : WindowChild(parent), slot_(slot) {
    // While a pane shows a room, the rooms decode the console's DMX every pass.
    vis_add_view();
    view_ = new View(vis_get_room(slot), this, newRendering);
    // The pane's view draws with the shared options and brightness, in the shared projection.
    settings_ = vis_get_settings();
    view_->connectSettings(settings_.get(), true);
    view_->setMinimumSize(80, 60);
    auto* source = new QLabel(slot == vis_split_preview_room ? tr(" Live ") : tr(" Preview "), this);
    toolBar()->addWidget(source);
    toolBar()->addAction(hideToolbarAction());
    paneLayout()->addWidget(view_, 1);
    view_->installEventFilter(this);
}

ViewPane::~ViewPane() {
    delete view_.data();
    vis_remove_view();
}

View* ViewPane::view() const { return view_; }

}  // namespace Vis
