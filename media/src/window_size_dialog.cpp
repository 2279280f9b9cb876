#include "media/src/window_size_dialog.h"

#include "media/src/media_log.h"
#include "media/src/screen_layout_widget.h"
#include "media/src/screens.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>

namespace {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* label(const char* name, const QString& text, int minimumWidth, Qt::Alignment align, QWidget* parent) {
    auto* l = named(new QLabel(text, parent), name);
    if (minimumWidth > 0) l->setMinimumWidth(minimumWidth);
    l->setAlignment(align);
    return l;
}

int centre_of(int low, int high) { return int((int64_t(low) + high) / 2); }

void log_rect(const char* format, const QRect& r) { media_log(LogCategory::D, format, r.width(), r.height(), r.left(), r.top()); }

}  // namespace

WindowSizeDialog::WindowSizeDialog(const QRect& windowRect, std::function<QImage()> picture, QWidget* parent)
    : QDialog(parent), rect_(windowRect), picture_(std::move(picture)), horizontal_group_(new QButtonGroup(this)),
      vertical_group_(new QButtonGroup(this)) {
    buildForm();
    title_ = windowTitle();
    horizontal_group_->addButton(left_, ScreenLayoutWidget::left);
    horizontal_group_->addButton(centre_, ScreenLayoutWidget::centre);
    horizontal_group_->addButton(right_, ScreenLayoutWidget::right);
    vertical_group_->addButton(top_, ScreenLayoutWidget::top);
    vertical_group_->addButton(middle_, ScreenLayoutWidget::middle);
    vertical_group_->addButton(bottom_, ScreenLayoutWidget::bottom);
    connect(horizontal_group_, &QButtonGroup::idPressed, layout_, &ScreenLayoutWidget::horizontalAnchor);
    connect(vertical_group_, &QButtonGroup::idPressed, layout_, &ScreenLayoutWidget::verticalAnchor);

    layout_->windowRect(rect_);   // no anchors yet: the alignment below starts from this rectangle
    QScreen* screen = Screens::screenAt(rect_);
    single_window_->setChecked(screen && screen->geometry().contains(rect_));
    changeBoundary();
    width_->setValue(rect_.width());
    height_->setValue(rect_.height());
    setTopLeftFields(rect_);
    workOutAlignment();
    layout_->setBoundary(boundary_);
    layout_->windowRect(rect_);

    connect(width_, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(height_, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(top_left_x_, qOverload<int>(&QSpinBox::valueChanged), layout_, &ScreenLayoutWidget::noHorizontalAnchor);
    connect(top_left_x_, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(top_left_y_, qOverload<int>(&QSpinBox::valueChanged), layout_, &ScreenLayoutWidget::noVerticalAnchor);
    connect(top_left_y_, qOverload<int>(&QSpinBox::valueChanged), this, &WindowSizeDialog::windowChanged);
    connect(layout_, &ScreenLayoutWidget::windowRectChanged, this, &WindowSizeDialog::setWindowRect);
    connect(layout_, &ScreenLayoutWidget::windowRectMoved, this, &WindowSizeDialog::setWindowRectFromLayout);
    connect(single_window_, &QCheckBox::toggled, this, &WindowSizeDialog::changeBoundary);
    connect(no_border_, &QCheckBox::toggled, this, [this](bool on) {
        if (live_changes_->isChecked()) emit border(!on);
    });
    connect(always_on_top_, &QCheckBox::toggled, this, [this](bool on) {
        if (live_changes_->isChecked()) emit onTop(on);
    });
    connect(live_changes_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return;
        emit border(!no_border_->isChecked());
        emit onTop(always_on_top_->isChecked());
        emit windowGeometry(rect_);
    });
    startTimer(100);
}

void WindowSizeDialog::buildForm() {
    setObjectName("WindowSizeDialog");
    setWindowTitle(tr("Stelmar Window"));
    auto* outer = named(new QGridLayout(this), "gridLayout_2");
    auto* grid = named(new QGridLayout(), "gridLayout");
    outer->addLayout(grid, 0, 0);

    auto* anchors = named(new QHBoxLayout(), "horizontalLayout");
    auto* leftColumn = new QVBoxLayout();
    leftColumn->addWidget(label("label_4", tr("Left"), 0, Qt::AlignLeft | Qt::AlignVCenter, this));
    left_ = named(new QRadioButton(this), "left");
    leftColumn->addWidget(left_);
    anchors->addLayout(leftColumn);
    auto* centreColumn = new QVBoxLayout();
    centreColumn->addWidget(label("label_3", tr("Centre"), 0, Qt::AlignCenter, this));
    auto* centreRow = new QHBoxLayout();
    centreRow->addWidget(label("label_6", QString(), 0, Qt::AlignLeft, this));
    centre_ = named(new QRadioButton(this), "centre");
    centre_->setFixedWidth(16);
    centreRow->addWidget(centre_);
    centreRow->addWidget(label("label_7", QString(), 0, Qt::AlignLeft, this));
    centreColumn->addLayout(centreRow);
    anchors->addLayout(centreColumn);
    auto* rightColumn = new QVBoxLayout();
    rightColumn->addWidget(label("label_5", tr("Right"), 0, Qt::AlignRight | Qt::AlignVCenter, this));
    right_ = named(new QRadioButton(this), "right");
    right_->setLayoutDirection(Qt::RightToLeft);
    rightColumn->addWidget(right_);
    anchors->addLayout(rightColumn);
    grid->addLayout(anchors, 0, 1, 1, 7);

    auto* vertical = named(new QVBoxLayout(), "verticalLayout_2");
    top_ = named(new QRadioButton(tr("Top"), this), "top");
    middle_ = named(new QRadioButton(tr("Middle"), this), "middle");
    bottom_ = named(new QRadioButton(tr("Bottom"), this), "bottom");
    for (QRadioButton* b : {top_, middle_, bottom_}) b->setLayoutDirection(Qt::RightToLeft);
    vertical->addWidget(top_);
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    vertical->addWidget(middle_);
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    vertical->addWidget(bottom_);
    grid->addLayout(vertical, 1, 0);

    layout_ = named(new ScreenLayoutWidget(this), "layout");
    grid->addWidget(layout_, 1, 1, 1, 7);

    no_border_ = named(new QCheckBox(tr("No border"), this), "noBorder");
    always_on_top_ = named(new QCheckBox(tr("Always on top"), this), "alwaysOnTop");
    fixed_size_ = named(new QCheckBox(tr("Fixed size on start"), this), "fixedSize");
    live_changes_ = named(new QCheckBox(tr("Live changes"), this), "liveChanges");
    single_window_ = named(new QCheckBox(tr("Single\nwindow"), this), "singleWindow");
    single_window_->setChecked(true);
    auto spin = [this](const char* name, int low, int high, bool accelerated) {
        auto* s = named(new QSpinBox(this), name);
        s->setRange(low, high);
        s->setAccelerated(accelerated);
        return s;
    };
    width_ = spin("width", 1, 10000, true);
    height_ = spin("height", 1, 10000, true);
    top_left_x_ = spin("topLeftX", 0, 2000, false);
    top_left_y_ = spin("topLeftY", 0, 2000, false);
    const Qt::Alignment rightAligned = Qt::AlignRight | Qt::AlignVCenter;
    grid->addWidget(no_border_, 2, 1);
    grid->addWidget(always_on_top_, 2, 2);
    grid->addWidget(label("label", tr("Width"), 50, rightAligned, this), 2, 3);
    grid->addWidget(width_, 2, 4);
    grid->addWidget(label("label_8", tr("Top Left Corner X"), 100, rightAligned, this), 2, 5);
    grid->addWidget(top_left_x_, 2, 6);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 7);
    grid->addWidget(fixed_size_, 3, 1);
    grid->addWidget(live_changes_, 3, 2);
    grid->addWidget(label("label_2", tr("Height"), 50, rightAligned, this), 3, 3);
    grid->addWidget(height_, 3, 4);
    grid->addWidget(label("label_9", tr("Y"), 50, rightAligned, this), 3, 5);
    grid->addWidget(top_left_y_, 3, 6);
    grid->addWidget(single_window_, 4, 1);

    auto* buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this), "buttonBox");
    outer->addWidget(buttons, 1, 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QWidget* order[] = {left_, centre_, right_, top_, middle_, bottom_, no_border_, fixed_size_, single_window_,
                        always_on_top_, live_changes_, width_, height_, top_left_x_, top_left_y_};
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void WindowSizeDialog::setNoBorder(bool on) { no_border_->setChecked(on); }
bool WindowSizeDialog::noBorder() const { return no_border_->isChecked(); }
void WindowSizeDialog::setFixedSize(bool on) { fixed_size_->setChecked(on); }
bool WindowSizeDialog::fixedSize() const { return fixed_size_->isChecked(); }
void WindowSizeDialog::setAlwaysOnTop(bool on) { always_on_top_->setChecked(on); }
bool WindowSizeDialog::alwaysOnTop() const { return always_on_top_->isChecked(); }

void WindowSizeDialog::changeBoundary() {
    QScreen* screen = Screens::screenAt(rect_);
    if (!screen) return;
    boundary_ = single_window_->isChecked() ? screen->geometry() : screen->availableVirtualGeometry();
    log_rect("WindowSizeDialog::changeBoundary() %dx%d %d,%d", boundary_);
    updating_ = true;
    layout_->setBoundary(boundary_);
    updateLimitsAndTitle(screen);
    setTopLeftFields(rect_);
    updating_ = false;
    workOutAlignment();
    update();
}

void WindowSizeDialog::updateLimitsAndTitle(QScreen* screen) {
    width_->setMaximum(boundary_.width());
    height_->setMaximum(boundary_.height());
    top_left_x_->setMaximum(boundary_.width() - 1);
    top_left_y_->setMaximum(boundary_.height() - 1);
    setWindowTitle(QString("%1 on %2").arg(title_, single_window_->isChecked() ? screen->name() : QString("Desktop")));
}

void WindowSizeDialog::setTopLeftFields(const QRect& r) {
    top_left_x_->setValue(r.left() - boundary_.left());
    top_left_y_->setValue(r.top() - boundary_.top());
}

void WindowSizeDialog::windowChanged() {
    if (updating_) return;
    const int left = top_left_x_->value() + boundary_.left();
    const int top = top_left_y_->value() + boundary_.top();
    media_log(LogCategory::D, "windowChanged UI %dx%d %d,%d Win %dx%d %d,%d", width_->value(), height_->value(), left, top,
              rect_.width(), rect_.height(), rect_.left(), rect_.top());
    rect_ = QRect(left, top, width_->value(), height_->value());
    // The layout widget takes the new rectangle before the alignment is worked out, so that an
    // anchor set below moves this rectangle and never the one before the change.
    if (!from_layout_) layout_->windowRect(rect_);
    workOutAlignment();
    if (live_changes_->isChecked()) emit windowGeometry(rect_);
}

void WindowSizeDialog::setWindowRect(const QRect& r) {
    media_log(LogCategory::D, "setWindowRect");
    updating_ = true;
    rect_ = r;
    width_->setValue(r.width());
    height_->setValue(r.height());
    setTopLeftFields(r);
    updating_ = false;
    workOutAlignment();
    if (live_changes_->isChecked()) emit windowGeometry(rect_);
    log_rect("setWindowRect: %dx%d %d,%d", r);
}

void WindowSizeDialog::setWindowRectFromLayout(const QRect& r) {
    from_layout_ = true;
    setWindowRect(r);
    from_layout_ = false;
}

void WindowSizeDialog::uncheckAll(QButtonGroup* group) {
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

void WindowSizeDialog::workOutAlignment() {
    if (centre_of(rect_.left(), rect_.right()) == centre_of(boundary_.left(), boundary_.right())) {
        layout_->horizontalAnchor(ScreenLayoutWidget::centre);
        centre_->setChecked(true);
        media_log(LogCategory::D, "workOutAlignment: H centre");
    } else if (rect_.left() == boundary_.left()) {
        layout_->horizontalAnchor(ScreenLayoutWidget::left);
        left_->setChecked(true);
        media_log(LogCategory::D, "workOutAlignment: left");
    } else if (rect_.right() == boundary_.right()) {
        layout_->horizontalAnchor(ScreenLayoutWidget::right);
        right_->setChecked(true);
        media_log(LogCategory::D, "workOutAlignment: right");
    } else {
        uncheckAll(horizontal_group_);
        media_log(LogCategory::D, "workOutAlignment: H none");
    }
    if (centre_of(rect_.top(), rect_.bottom()) == centre_of(boundary_.top(), boundary_.bottom())) {
        layout_->verticalAnchor(ScreenLayoutWidget::middle);
        middle_->setChecked(true);
        media_log(LogCategory::D, "workOutAlignment: V centre");
    } else if (rect_.top() == boundary_.top()) {
        layout_->verticalAnchor(ScreenLayoutWidget::top);
        top_->setChecked(true);
        media_log(LogCategory::D, "workOutAlignment: top");
    } else if (rect_.bottom() == boundary_.bottom()) {
        layout_->verticalAnchor(ScreenLayoutWidget::bottom);
        bottom_->setChecked(true);
        media_log(LogCategory::D, "workOutAlignment: bottom");
    } else {
        uncheckAll(vertical_group_);
        media_log(LogCategory::D, "workOutAlignment: V none");
    }
}

void WindowSizeDialog::timerEvent(QTimerEvent*) {
    if (!picture_) return;
    const QImage picture = picture_();
    if (picture.isNull()) return;
    layout_->preview = picture;
    layout_->update();
}
