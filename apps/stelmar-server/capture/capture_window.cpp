#include "apps/stelmar-server/capture/capture_window.h"

#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/edit_widget.h"
#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/network_choice.h"
#include "media/src/network_interface_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QGridLayout>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace ScreenCapture {

namespace {

// A new feed starts without a name: the operator names it in the editor.
int add_new_feed() { return Controller::instance()->addFeed(new Feed(nullptr)); }

}  // namespace

FeedWidget::FeedWidget(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("FeedWidget"));
    resize(114, 132);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(2, 2, 2, 2);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name_->setMidLineWidth(9);
    name_->setAlignment(Qt::AlignCenter);
    name_->setAutoFillBackground(true);
    name_->setBackgroundRole(QPalette::Dark);
    // The picture sits in a box of fixed size, so tiles keep their size whatever the feed's shape.
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("widget"));
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    frame->setFixedSize(108, 88);
    auto* grid = new QGridLayout(frame);
    grid->setObjectName(QStringLiteral("gridLayout"));
    preview_ = new QLabel(frame);
    preview_->setObjectName(QStringLiteral("previewWidget"));
    preview_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preview_->setMinimumSize(0, 0);
    preview_->setCursor(Qt::WaitCursor);
    preview_->setAutoFillBackground(true);
    preview_->setFrameShape(QFrame::Box);
    preview_->setFrameShadow(QFrame::Plain);
    preview_->setLineWidth(2);
    preview_->setMidLineWidth(0);
    preview_->setAlignment(Qt::AlignCenter);
    grid->addWidget(preview_, 0, 0);
    rate_ = new QLabel(this);
    rate_->setObjectName(QStringLiteral("actualFPSLabel"));
    rate_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(name_, 1);
    layout->addWidget(frame);
    layout->addWidget(rate_, 1);
    retranslateUi();
    setIsActive(false);
    adjustSize();
}

// The form's own texts; the live name, picture and rate come back with the feed's next report.
void FeedWidget::retranslateUi() {
    name_->setText(QCoreApplication::translate("FeedWidget", "Item 1"));
    preview_->setText(QString());
    rate_->setText(QCoreApplication::translate("FeedWidget", "FPS 00"));
}

void FeedWidget::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslateUi();
}

void FeedWidget::showName() { name_->setText(tr("%1 : %2").arg(feed_id_ + 1, 2).arg(feed_name_)); }

void FeedWidget::setName(const QString& name) {
    feed_name_ = name;
    showName();
}

void FeedWidget::setId(uint id) {
    feed_id_ = id;
    showName();
}

void FeedWidget::setActualFPS(uint fps) { rate_->setText(tr("Actual FPS: %1").arg(fps)); }

void FeedWidget::setIsActive(bool active) {
    if (!active) rate_->setText(tr("Not Sending"));
}

void FeedWidget::setSelected(bool on) { name_->setBackgroundRole(on ? QPalette::Base : QPalette::Dark); }

void FeedWidget::setPixmap(const QPixmap& pixmap, const QRect&) {
    preview_->setPixmap(pixmap.scaled(QSize(100, 80), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void FeedWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    emit feedSelected(feed_id_);
    event->accept();
}

Window::Window(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ScreenCaptureWindow"));
    resize(380, 144);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    centralLayout_ = new QVBoxLayout(central);
    centralLayout_->setObjectName(QStringLiteral("centralWidgetLayout"));
    centralLayout_->setSpacing(0);
    auto* box = feedsBox_ = new QGroupBox(central);
    box->setObjectName(QStringLiteral("feedsBox"));
    box->setAlignment(Qt::AlignHCenter);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setObjectName(QStringLiteral("horizontalLayout_7"));
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("feedsScrollArea"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    scroll->setWidgetResizable(true);
    auto* container = feedsContainer_ = new QWidget;
    container->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    feedsLayout_ = new QHBoxLayout(container);
    scroll->setWidget(container);
    boxLayout->addWidget(scroll, 1);
    auto* buttons = new QVBoxLayout();
    buttons->setObjectName(QStringLiteral("verticalLayout"));
    buttons->setSpacing(1);
    auto* add = addButton_ = new QPushButton(box);
    add->setObjectName(QStringLiteral("addFeed"));
    auto* remove = removeButton_ = new QPushButton(box);
    remove->setObjectName(QStringLiteral("removeFeed"));
    buttons->addWidget(add, 1);
    buttons->addWidget(remove, 1);
    buttons->addItem(new QSpacerItem(20, 5, QSizePolicy::Minimum, QSizePolicy::Expanding));
    boxLayout->addLayout(buttons);
    centralLayout_->addWidget(box);
    auto* global = new QWidget(central);
    global->setObjectName(QStringLiteral("globalSettings"));
    global->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* globalLayout = new QHBoxLayout(global);
    globalLayout->setObjectName(QStringLiteral("horizontalLayout_4"));
    globalLayout->setContentsMargins(9, 0, 9, 0);
    auto* edit = editFeed_ = new QCheckBox(global);
    edit->setObjectName(QStringLiteral("editFeed"));
    edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    edit->setChecked(true);
    globalLayout->addWidget(edit);
    globalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* networkRow = new QHBoxLayout();
    networkRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto* networkLabel = networkLabel_ = new QLabel(global);
    networkLabel->setObjectName(QStringLiteral("label_6"));
    networkLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    networkCombo_ = new QComboBox(global);
    networkCombo_->setObjectName(QStringLiteral("networkCombo"));
    networkCombo_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    networkCombo_->setMinimumContentsLength(15);
    networkLabel->setBuddy(networkCombo_);
    networkRow->addWidget(networkLabel);
    networkRow->addWidget(networkCombo_);
    globalLayout->addLayout(networkRow);
    centralLayout_->addWidget(global);
    setCentralWidget(central);
    setTabOrder(edit, networkCombo_);
    setTabOrder(networkCombo_, add);
    setTabOrder(add, remove);
    setTabOrder(remove, scroll);
    retranslateUi();
    // Both act on the press, not on the release.
    connect(add, &QPushButton::pressed, this, &Window::addFeed);
    connect(remove, &QPushButton::pressed, this, &Window::removeFeed);
    if (Controller::instance()->feeds().empty()) add_new_feed();
    connect(edit, &QCheckBox::clicked, this, &Window::setEditWidgetActive);
    connect(Controller::instance(), &Controller::feedsChanged, this, &Window::populateFeeds);
    populateFeeds();
    scroll->adjustSize();
    fill_network_interface_combo(networkCombo_, listed_interfaces(), server_interface_address());
    connect(networkCombo_, QOverload<int>::of(&QComboBox::activated), this, &Window::setInterface);
    refreshTimerId_ = startTimer(2000, Qt::CoarseTimer);
    adjustSize();
    setEditWidgetActive(true);
}

void Window::retranslateUi() {
    setWindowTitle(QCoreApplication::translate("ScreenCaptureWindow", "Tessary"));
    feedsBox_->setTitle(QCoreApplication::translate("ScreenCaptureWindow", "All Feeds"));
    addButton_->setText(QCoreApplication::translate("ScreenCaptureWindow", "Add"));
    removeButton_->setText(QCoreApplication::translate("ScreenCaptureWindow", "Remove..."));
    editFeed_->setText(QCoreApplication::translate("ScreenCaptureWindow", "Edit Feed"));
    networkLabel_->setText(QCoreApplication::translate("ScreenCaptureWindow", "Network Interface"));
    updateAddButton();
}

void Window::updateAddButton() {
    const bool full = Controller::instance()->feeds().size() >= size_t(max_feeds);
    addButton_->setEnabled(!full);
    addButton_->setToolTip(full ? tr("At most %1 feeds: remove one to add another").arg(max_feeds) : QString());
}

void Window::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslateUi();
}

void Window::setInterface(int) { apply_network_interface_combo(networkCombo_, server_interface_address(), &take_server_interface); }

void Window::timerEvent(QTimerEvent* event) {
    if (event->timerId() != refreshTimerId_) return QMainWindow::timerEvent(event);
    if (fill_network_interface_combo(networkCombo_, listed_interfaces(), server_interface_address()))
        apply_network_interface_combo(networkCombo_, server_interface_address(), &take_server_interface);
    if (editWidget_) editWidget_->updateScreenCombo();
}

FeedWidget* Window::tileAt(int index) const {
    if (index < 0 || index >= feedsLayout_->count()) return nullptr;
    return qobject_cast<FeedWidget*>(feedsLayout_->itemAt(index)->widget());
}

void Window::populateFeeds() {
    while (QLayoutItem* item = feedsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (Feed* feed : Controller::instance()->feeds()) {
        auto* tile = new FeedWidget(feedsLayout_->parentWidget());
        tile->setId(feed->id());
        tile->setName(feed->name());
        tile->setIsActive(feed->isActive());
        if (feed->isActive()) tile->setActualFPS(feed->actualFps());
        connect(feed, &Feed::idChanged, tile, &FeedWidget::setId);
        connect(feed, &Feed::nameChanged, tile, &FeedWidget::setName);
        connect(feed, &Feed::pixmapChanged, tile, &FeedWidget::setPixmap);
        connect(feed, &Feed::actualFPSChanged, tile, &FeedWidget::setActualFPS);
        connect(feed, &Feed::isActiveChanged, tile, &FeedWidget::setIsActive);
        connect(tile, &FeedWidget::feedSelected, this, [this](uint id) { setSelected(false, id); }, Qt::DirectConnection);
        feedsLayout_->addWidget(tile);
    }
    const uint count = uint(Controller::instance()->feeds().size());
    if (selectedFeed_ >= count) selectedFeed_ = 0;
    setSelected(true, selectedFeed_);
    feedsContainer_->adjustSize();
    updateAddButton();
}

void Window::setSelected(bool force, uint feedId) {
    if (!force && feedId == selectedFeed_) return;
    if (FeedWidget* old = tileAt(int(selectedFeed_))) old->setSelected(false);
    FeedWidget* tile = tileAt(int(feedId));
    if (!tile) return;
    selectedFeed_ = feedId;
    tile->setSelected(true);
    if (editWidget_) editWidget_->connectFeed(*Controller::instance()->feeds()[feedId]);
}

void Window::setEditWidgetActive(bool on) {
    if (on) {
        if (editWidget_) return;
        editWidget_ = new EditWidget(nullptr);
        centralLayout_->addWidget(editWidget_);
        const auto& feeds = Controller::instance()->feeds();
        if (selectedFeed_ < feeds.size()) editWidget_->connectFeed(*feeds[selectedFeed_]);
    } else {
        if (!editWidget_) return;
        editWidget_->disconnectFeed();
        centralLayout_->removeWidget(editWidget_);
        editWidget_->deleteLater();
        editWidget_ = nullptr;
    }
    centralWidget()->adjustSize();
    adjustSize();
}

void Window::addFeed() {
    const int id = add_new_feed();
    if (id >= 0) setSelected(true, uint(id));
}

void Window::removeFeed() {
    const auto& feeds = Controller::instance()->feeds();
    if (selectedFeed_ >= feeds.size()) return;
    const Feed* feed = feeds[selectedFeed_];
    const auto answer = QMessageBox::question(this, tr("Delete Feed"),
                                              tr("Remove feed %1 : %2?").arg(feed->id() + 1).arg(feed->name()),
                                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;
    if (editWidget_) editWidget_->disconnectFeed();
    Controller::instance()->removeFeed(int(selectedFeed_));
    if (Controller::instance()->feeds().empty()) addFeed();
    populateFeeds();
}

}  // namespace ScreenCapture
