#include "apps/stelmar-server/capture/capture_window.h"

#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/feed.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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
    setCentralWidget(central);
    connect(add, &QPushButton::clicked, this, &Window::addFeed);
    connect(remove, &QPushButton::clicked, this, &Window::removeFeed);
    connect(Controller::instance(), &Controller::feedsChanged, this, &Window::populateFeeds);
    populateFeeds();
}

void Window::populateFeeds() {
    while (QLayoutItem* item = feedsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (Feed* feed : Controller::instance()->feeds()) feedsLayout_->addWidget(feed_tile(feed, feedsLayout_->parentWidget()));
    feedsLayout_->addStretch();
}

void Window::addFeed() {
    const int id = Controller::instance()->addFeed(new Feed(nullptr));
    if (id >= 0) selectedFeed_ = id;
}

void Window::removeFeed() {
    Controller::instance()->removeFeed(selectedFeed_);
    selectedFeed_ = 0;
}

}  // namespace ScreenCapture
