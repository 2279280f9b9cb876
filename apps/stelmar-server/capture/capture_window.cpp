#include "apps/stelmar-server/capture/capture_window.h"

#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/edit_widget.h"
#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/network_choice.h"

#include <QComboBox>
#include <QEvent>
#include <QTimerEvent>
#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace ScreenCapture {

namespace {

// A feed's tile: its picture fitted into 100 by 80 and its name.
QWidget* feed_tile(Feed* feed, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("FeedWidget"));
    tile->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(tile);
    auto* preview = new QLabel(tile);
    preview->setObjectName(QStringLiteral("previewLabel"));
    preview->setFixedSize(100, 80);
    auto* name = new QLabel(feed->name(), tile);
    name->setObjectName(QStringLiteral("nameLabel"));
    layout->addWidget(preview);
    layout->addWidget(name);
    QObject::connect(feed, &Feed::nameChanged, name, &QLabel::setText);
    QObject::connect(feed, &Feed::pixmapChanged, preview, [preview](const QPixmap& pixmap, const QRect&) {
        preview->setPixmap(pixmap.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    return tile;
}

}  // namespace

Window::Window(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ScreenCaptureWindow"));
    setWindowTitle(QStringLiteral("Tessary"));
    resize(380, 144);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    auto* scroll = new QScrollArea(central);
    scroll->setObjectName(QStringLiteral("feedsScrollArea"));
    scroll->setWidgetResizable(true);
    auto* container = new QWidget(scroll);
    feedsLayout_ = new QHBoxLayout(container);
    scroll->setWidget(container);
    column->addWidget(scroll);
    auto* buttons = new QHBoxLayout();
    auto* add = new QPushButton(tr("Add"), central);
    add->setObjectName(QStringLiteral("addFeedButton"));
    auto* remove = new QPushButton(tr("Remove"), central);
    remove->setObjectName(QStringLiteral("removeFeedButton"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    auto* network = new QHBoxLayout();
    auto* networkLabel = new QLabel(tr("Network Interface"), central);
    networkCombo_ = new QComboBox(central);
    networkCombo_->setObjectName(QStringLiteral("networkCombo"));
    networkLabel->setBuddy(networkCombo_);
    network->addWidget(networkLabel);
    network->addWidget(networkCombo_, 1);
    column->addLayout(network);
    editWidget_ = new EditWidget(central);
    column->addWidget(editWidget_);
    setCentralWidget(central);
    connect(add, &QPushButton::clicked, this, &Window::addFeed);
    connect(remove, &QPushButton::clicked, this, &Window::removeFeed);
    connect(Controller::instance(), &Controller::feedsChanged, this, &Window::populateFeeds);
    populateFeeds();
    fill_network_interface_combo(networkCombo_, listed_interfaces());
    connect(networkCombo_, QOverload<int>::of(&QComboBox::activated), this, &Window::setInterface);
    refreshTimerId_ = startTimer(2000, Qt::CoarseTimer);
}

void Window::setInterface(int) { apply_network_interface_combo(networkCombo_); }

void Window::timerEvent(QTimerEvent* event) {
    if (event->timerId() != refreshTimerId_) return QMainWindow::timerEvent(event);
    if (fill_network_interface_combo(networkCombo_, listed_interfaces())) apply_network_interface_combo(networkCombo_);
}

void Window::populateFeeds() {
    while (QLayoutItem* item = feedsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& feeds = Controller::instance()->feeds();
    for (Feed* feed : feeds) {
        QWidget* tile = feed_tile(feed, feedsLayout_->parentWidget());
        tile->setProperty("feedId", feed->id());
        tile->installEventFilter(this);
        feedsLayout_->addWidget(tile);
    }
    feedsLayout_->addStretch();
    setSelected(true, uint(selectedFeed_));
}

void Window::setSelected(bool force, uint feedId) {
    const auto& feeds = Controller::instance()->feeds();
    if (!force && int(feedId) == selectedFeed_) return;
    selectedFeed_ = feeds.empty() ? 0 : int(std::min<size_t>(feedId, feeds.size() - 1));
    editWidget_->disconnectFeed();
    editWidget_->setEnabled(!feeds.empty());
    if (!feeds.empty()) editWidget_->connectFeed(*feeds[size_t(selectedFeed_)]);
    for (int i = 0; i < feedsLayout_->count(); ++i)
        if (auto* tile = qobject_cast<QFrame*>(feedsLayout_->itemAt(i)->widget()))
            tile->setFrameShadow(i == selectedFeed_ ? QFrame::Sunken : QFrame::Raised);
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->property("feedId").isValid())
        setSelected(false, watched->property("feedId").toUInt());
    return QMainWindow::eventFilter(watched, event);
}

void Window::addFeed() {
    const int id = Controller::instance()->addFeed(new Feed(nullptr));
    if (id >= 0) setSelected(true, uint(id));
}

void Window::removeFeed() {
    editWidget_->disconnectFeed();
    const int removed = selectedFeed_;
    selectedFeed_ = removed > 0 ? removed - 1 : 0;
    Controller::instance()->removeFeed(removed);
}

}  // namespace ScreenCapture
