/*
 * Edits a window rectangle in three linked places: the number fields, the anchor buttons and the
 * layout picture. Whichever one changes, the result lands in rect_, in desktop coordinates. Field
 * edits come in through windowChanged and layout edits through setWindowRect. Both then run
 * workOutAlignment to match buttons and anchors to the new position, and emit windowGeometry while
 * live changes are on. boundary_ is the area the window is placed in, and the corner fields count
 * from its top-left corner. updating_ keeps field writes made by the code from coming back as
 * edits.
 */
#include "media/src/window_size_dialog.h"

#include "media/src/media_log.h"
#include "media/src/screen_layout_widget.h"
#include "media/src/screens.h"
#include "media/src/thumbnail.h"
#include "ui_window_size_dialog.h"

#include <QButtonGroup>
#include <QScreen>
#include <cstdint>

// Sets the boundary first, then fills the fields, and connects the field and layout signals last.
// A spin box clamps setValue to its current maximum, so the limits from changeBoundary have to be
// in place before the sizes go in. Connecting last keeps this first fill from running
// windowChanged on half-filled fields.
WindowSizeDialog::WindowSizeDialog(const QRect& windowRect, Thumbnail* thumbnail, QWidget* parent)
    : QDialog(parent), ui_(new Ui::WindowSizeDialog), rect_(windowRect), thumbnail_(thumbnail),
      horizontal_group_(new QButtonGroup(this)), vertical_group_(new QButtonGroup(this)) {
    ui_->setupUi(this);
    title_ = windowTitle();
    horizontal_group_->addButton(ui_->left, ScreenLayoutWidget::left);
    horizontal_group_->addButton(ui_->centre, ScreenLayoutWidget::centre);
    horizontal_group_->addButton(ui_->right, ScreenLayoutWidget::right);
    vertical_group_->addButton(ui_->top, ScreenLayoutWidget::top);
    vertical_group_->addButton(ui_->middle, ScreenLayoutWidget::middle);
    vertical_group_->addButton(ui_->bottom, ScreenLayoutWidget::bottom);
    // idPressed fires when a button is pressed, not on setChecked, so workOutAlignment can tick
    // buttons without sending the anchor round again.
    connect(horizontal_group_, &QButtonGroup::idPressed, ui_->layout, &ScreenLayoutWidget::horizontalAnchor);
    connect(vertical_group_, &QButtonGroup::idPressed, ui_->layout, &ScreenLayoutWidget::verticalAnchor);

    QScreen* screen = Screens::screenAt(rect_);
    // The single-screen box starts ticked only if the whole rectangle lies on one screen. Its
    // toggled signal isn't connected yet, hence the direct call to changeBoundary.
    ui_->singleWindow->setChecked(screen && screen->geometry().contains(rect_));
    changeBoundary();
    ui_->width->setValue(rect_.width());
    ui_->height->setValue(rect_.height());
    setTopLeftFields(rect_);
    workOutAlignment();
    ui_->layout->setBoundary(boundary_);
    ui_->layout->windowRect(rect_);

    connect(ui_->width, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(ui_->height, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    // Slots run in the order they were connected: the layout drops its anchor first, then
    // windowChanged may set a new one through workOutAlignment. The other way round, the new
    // anchor would be lost at once.
    connect(ui_->topLeftX, qOverload<int>(&QSpinBox::valueChanged), ui_->layout, &ScreenLayoutWidget::noHorizontalAnchor);
    connect(ui_->topLeftX, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(ui_->topLeftY, qOverload<int>(&QSpinBox::valueChanged), ui_->layout, &ScreenLayoutWidget::noVerticalAnchor);
    connect(ui_->topLeftY, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(ui_->layout, &ScreenLayoutWidget::windowRectChanged, this, &WindowSizeDialog::setWindowRect);
    connect(ui_->layout, &ScreenLayoutWidget::windowRectMoved, this, &WindowSizeDialog::setWindowRectFromLayout);
    connect(ui_->singleWindow, &QCheckBox::toggled, this, &WindowSizeDialog::changeBoundary);
    connect(ui_->noBorder, &QCheckBox::toggled, this, [this](bool on) {
        if (ui_->liveChanges->isChecked()) emit border(!on);
    });
    connect(ui_->alwaysOnTop, &QCheckBox::toggled, this, [this](bool on) {
        if (ui_->liveChanges->isChecked()) emit onTop(on);
    });
    // Edits made while live changes were off have not been sent, so switching on sends the border,
    // on-top and geometry state together. Switching off sends nothing.
    connect(ui_->liveChanges, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return;
        emit border(!ui_->noBorder->isChecked());
        emit onTop(ui_->alwaysOnTop->isChecked());
        emit windowGeometry(rect_);
    });
    startTimer(100);
}

// The form object is no QObject and needs its own delete. The widgets and both button groups are
// children of the dialog and go with it.
WindowSizeDialog::~WindowSizeDialog() { delete ui_; }

ScreenLayoutWidget* WindowSizeDialog::layoutWidget() const { return ui_->layout; }

// These setters work through the check boxes, so a changed value fires toggled and, with live
// changes on, is emitted like a click by the operator.
void WindowSizeDialog::setNoBorder(bool on) { ui_->noBorder->setChecked(on); }
bool WindowSizeDialog::noBorder() const { return ui_->noBorder->isChecked(); }
// Only ticks the option's box. The name hides QWidget::setFixedSize, so this call doesn't fix the
// dialog's own size.
void WindowSizeDialog::setFixedSize(bool on) { ui_->fixedSize->setChecked(on); }
bool WindowSizeDialog::fixedSize() const { return ui_->fixedSize->isChecked(); }
void WindowSizeDialog::setAlwaysOnTop(bool on) { ui_->alwaysOnTop->setChecked(on); }
bool WindowSizeDialog::alwaysOnTop() const { return ui_->alwaysOnTop->isChecked(); }

// Takes the limits from the screen that rect_ is on. Without such a screen the previous boundary,
// limits and title stay.
void WindowSizeDialog::changeBoundary() {
    QScreen* screen = Screens::screenAt(rect_);
    if (!screen) return;
    boundary_ = ui_->singleWindow->isChecked() ? screen->geometry() : screen->availableVirtualGeometry();
    log_rect("WindowSizeDialog::changeBoundary() %dx%d %d,%d", boundary_);
    // New maxima can clamp the fields and so fire valueChanged. The flag makes windowChanged
    // ignore that, and rect_ keeps its value.
    updating_ = true;
    ui_->layout->setBoundary(boundary_);
    updateLimitsAndTitle(screen);
    setTopLeftFields(rect_);
    updating_ = false;
    workOutAlignment();
    update();
}

void WindowSizeDialog::updateLimitsAndTitle(QScreen* screen) {
    ui_->width->setMaximum(boundary_.width());
    ui_->height->setMaximum(boundary_.height());
    // Corner offsets start at 0 for the boundary's own edge, so the last column of a boundary 1920
    // wide is 1919.
    ui_->topLeftX->setMaximum(boundary_.width() - 1);
    ui_->topLeftY->setMaximum(boundary_.height() - 1);
    setWindowTitle(QString("%1 on %2").arg(title_, ui_->singleWindow->isChecked() ? screen->name() : QString("Desktop")));
}

// With a boundary that starts at x = 1920, a window at x = 2020 shows as 100. windowChanged adds
// the 1920 back.
void WindowSizeDialog::setTopLeftFields(const QRect& r) {
    ui_->topLeftX->setValue(r.left() - boundary_.left());
    ui_->topLeftY->setValue(r.top() - boundary_.top());
}

void WindowSizeDialog::windowChanged() {
    if (updating_) return;
    const int left = ui_->topLeftX->value() + boundary_.left();
    const int top = ui_->topLeftY->value() + boundary_.top();
    media_log_debug("windowChanged UI %dx%d %d,%d Win %dx%d %d,%d", ui_->width->value(), ui_->height->value(), left, top,
              rect_.width(), rect_.height(), rect_.left(), rect_.top());
    rect_ = QRect(left, top, ui_->width->value(), ui_->height->value());
    // The layout widget takes the new rectangle before the alignment is worked out, so that an
    // anchor set below moves this rectangle and never the one before the change.
    if (!from_layout_) ui_->layout->windowRect(rect_);
    workOutAlignment();
    // Sent after the alignment step, so if an anchor call changes rect_ through setWindowRect, the
    // final rectangle goes out.
    if (ui_->liveChanges->isChecked()) emit windowGeometry(rect_);
}

void WindowSizeDialog::setWindowRect(const QRect& r) {
    media_log_debug("setWindowRect");
    // Without the flag each setValue would run windowChanged on a mix of new and old fields, such
    // as the new width at the old corner, and overwrite rect_.
    updating_ = true;
    rect_ = r;
    ui_->width->setValue(r.width());
    ui_->height->setValue(r.height());
    setTopLeftFields(r);
    updating_ = false;
    workOutAlignment();
    if (ui_->liveChanges->isChecked()) emit windowGeometry(rect_);
    log_rect("setWindowRect: %dx%d %d,%d", r);
}

// While from_layout_ is set, windowChanged doesn't hand the rectangle back to the layout it came
// from.
void WindowSizeDialog::setWindowRectFromLayout(const QRect& r) {
    from_layout_ = true;
    setWindowRect(r);
    from_layout_ = false;
}

// An exclusive group refuses to uncheck its checked button, so exclusivity is off for the loop.
void WindowSizeDialog::uncheckAll(QButtonGroup* group) {
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

// Tests the centre first, then the two edges, separately for each axis. A window as wide as the
// boundary meets all three tests and counts as centred. QRect's right edge is left + width - 1 on
// both sides of the comparison: in a boundary from 0 with width 1920, a window 800 wide at 1120
// ends at 1919 and is right-aligned.
void WindowSizeDialog::workOutAlignment() {
    if (qt_centre_of(rect_.left(), rect_.right()) == qt_centre_of(boundary_.left(), boundary_.right())) {
        ui_->layout->horizontalAnchor(ScreenLayoutWidget::centre);
        ui_->centre->setChecked(true);
        media_log_debug("workOutAlignment: H centre");
    } else if (rect_.left() == boundary_.left()) {
        ui_->layout->horizontalAnchor(ScreenLayoutWidget::left);
        ui_->left->setChecked(true);
        media_log_debug("workOutAlignment: left");
    } else if (rect_.right() == boundary_.right()) {
        ui_->layout->horizontalAnchor(ScreenLayoutWidget::right);
        ui_->right->setChecked(true);
        media_log_debug("workOutAlignment: right");
    } else {
        uncheckAll(horizontal_group_);
        media_log_debug("workOutAlignment: H none");
    }
    if (qt_centre_of(rect_.top(), rect_.bottom()) == qt_centre_of(boundary_.top(), boundary_.bottom())) {
        ui_->layout->verticalAnchor(ScreenLayoutWidget::middle);
        ui_->middle->setChecked(true);
        media_log_debug("workOutAlignment: V centre");
    } else if (rect_.top() == boundary_.top()) {
        ui_->layout->verticalAnchor(ScreenLayoutWidget::top);
        ui_->top->setChecked(true);
        media_log_debug("workOutAlignment: top");
    } else if (rect_.bottom() == boundary_.bottom()) {
        ui_->layout->verticalAnchor(ScreenLayoutWidget::bottom);
        ui_->bottom->setChecked(true);
        media_log_debug("workOutAlignment: bottom");
    } else {
        uncheckAll(vertical_group_);
        media_log_debug("workOutAlignment: V none");
    }
}

// Fetches the picture and repaints on each tick. The dialog doesn't own the thumbnail, which must
// outlive it.
void WindowSizeDialog::timerEvent(QTimerEvent*) {
    if (!thumbnail_) return;
    ui_->layout->preview = thumbnail_->picture();
    ui_->layout->update();
}
