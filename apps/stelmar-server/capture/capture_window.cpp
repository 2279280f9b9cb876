#include "apps/stelmar-server/capture/capture_window.h"

#include "apps/stelmar-server/capture/controller.h"
#include "apps/stelmar-server/capture/edit_widget.h"
#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/network_choice.h"
#include "media/src/network_interface_combo.h"
#include "ui_capture_window.h"
#include "ui_feed_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimerEvent>

namespace ScreenCapture {

FeedWidget::FeedWidget(QWidget* parent)
    : QFrame(parent), previewSize(100, 80), ui(new Ui::FeedWidget), feedId(0), feedName() {
    ui->setupUi(this);
    setBackgroundRole(QPalette::Dark);
    ui->name->setBackgroundRole(QPalette::Dark);
    setIsActive(false);
    adjustSize();
}

FeedWidget::~FeedWidget() { delete ui; }

// The form's own texts; the live name, picture and rate come back with the feed's next report.
void FeedWidget::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
}

void FeedWidget::showName() { ui->name->setText(tr("%1 : %2").arg(feedId + 1, 2).arg(feedName)); }

void FeedWidget::setName(QString str) {
    feedName = str;
    showName();
}

void FeedWidget::setId(uint id) {
    feedId = id;
    showName();
}

void FeedWidget::setActualFPS(uint fps) { ui->actualFPSLabel->setText(tr("Actual FPS: %1").arg(fps)); }

void FeedWidget::setIsActive(bool isActive) {
    if (!isActive) ui->actualFPSLabel->setText(tr("Not Sending"));
}

void FeedWidget::setSelected(bool b) { ui->name->setBackgroundRole(b ? QPalette::Base : QPalette::Dark); }

void FeedWidget::setPixmap(QPixmap pixmap, QRect) {
    ui->previewWidget->setPixmap(pixmap.scaled(previewSize, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void FeedWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    emit feedSelected(feedId);
    event->accept();
}

Window::Window(QWidget* parent) : QMainWindow(parent), ui(new Ui::ScreenCaptureWindow) {
    ui->setupUi(this);
    selectedFeed = 0;
    feedsContainer = new QWidget;
    feedsContainer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui->feedsScrollArea->setWidget(feedsContainer);
    feedsLayout = new QHBoxLayout;
    feedsContainer->setLayout(feedsLayout);
    // Both act on the press, not on the release.
    connect(ui->addFeed, &QPushButton::pressed, this, &Window::addFeed);
    connect(ui->removeFeed, &QPushButton::pressed, this, &Window::removeFeed);
    if (Controller::instance()->feeds().empty()) Controller::instance()->addFeed(new Feed(nullptr));
    connect(ui->editFeed, &QCheckBox::clicked, this, &Window::setEditWidgetActive);
    populateFeeds();
    ui->feedsScrollArea->adjustSize();
    fill_network_interface_combo(ui->networkCombo);
    connect(ui->networkCombo, QOverload<int>::of(&QComboBox::activated), this, &Window::setInterface);
    refreshTimerId = startTimer(2000, Qt::CoarseTimer);
    adjustSize();
    setEditWidgetActive(true);
}

Window::~Window() { delete ui; }

void Window::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
}

void Window::setInterface(int) {
    apply_network_interface_combo(ui->networkCombo);
}

void Window::timerEvent(QTimerEvent* event) {
    if (event->timerId() != refreshTimerId) return QMainWindow::timerEvent(event);
    if (fill_network_interface_combo(ui->networkCombo)) apply_network_interface_combo(ui->networkCombo);
    if (editWidget) editWidget->updateScreenCombo();
}

FeedWidget* Window::tileAt(int index) const {
    if (index < 0 || index >= feedsLayout->count()) return nullptr;
    return qobject_cast<FeedWidget*>(feedsLayout->itemAt(index)->widget());
}

void Window::populateFeeds() {
    for (int position = feedsLayout->count(); position >= 0; --position)
        if (FeedWidget* tile = tileAt(position)) {
            feedsLayout->removeWidget(tile);
            tile->deleteLater();
        }
    const uint count = uint(Controller::instance()->feeds().size());
    for (uint i = 0; i < count; ++i) addFeedWidget(i);
    if (selectedFeed < count) {
        setSelected(true, selectedFeed);
    } else {
        selectedFeed = 0;
        setSelected(true, 0);
    }
    feedsContainer->adjustSize();
}

void Window::addFeedWidget(uint feedId) {
    const auto& feeds = Controller::instance()->feeds();
    if (feedId >= feeds.size() || feedId < uint(feedsLayout->count())) return;
    Feed* feed = feeds[feedId];
    auto* tile = new FeedWidget(nullptr);
    tile->adjustSize();
    feedsLayout->addWidget(tile);
    feedsContainer->adjustSize();
    tile->setId(feed->id());
    connect(feed, &Feed::idChanged, tile, &FeedWidget::setId);
    tile->setName(feed->name());
    connect(feed, &Feed::nameChanged, tile, &FeedWidget::setName);
    connect(feed, &Feed::pixmapChanged, tile, &FeedWidget::setPixmap);
    connect(feed, &Feed::actualFPSChanged, tile, &FeedWidget::setActualFPS);
    connect(tile, &FeedWidget::feedSelected, this, [this](uint id) { setSelected(false, id); }, Qt::DirectConnection);
    tile->setIsActive(feed->isActive());
    connect(feed, &Feed::isActiveChanged, tile, &FeedWidget::setIsActive);
    // A tile never outlives its feed.
    connect(feed, &QObject::destroyed, tile, &QObject::deleteLater);
}

void Window::setSelected(bool force, uint feedId) {
    if (!force && feedId == selectedFeed) return;
    if (FeedWidget* old = tileAt(int(selectedFeed))) old->setSelected(false);
    FeedWidget* tile = tileAt(int(feedId));
    if (!tile) return;
    selectedFeed = feedId;
    tile->setSelected(true);
    if (editWidget) editWidget->connectFeed(*Controller::instance()->feeds()[selectedFeed]);
}

void Window::setEditWidgetActive(bool b) {
    if (b) {
        if (editWidget) return;
        editWidget = new EditWidget(nullptr);
        ui->centralwidget->layout()->addWidget(editWidget);
        ui->centralwidget->adjustSize();
        adjustSize();
        const auto& feeds = Controller::instance()->feeds();
        if (selectedFeed < feeds.size()) editWidget->connectFeed(*feeds[selectedFeed]);
    } else {
        if (!editWidget) return;
        editWidget->disconnectFeed();
        ui->centralwidget->layout()->removeWidget(editWidget);
        editWidget->deleteLater();
        editWidget = nullptr;
        ui->centralwidget->adjustSize();
        adjustSize();
    }
}

void Window::addFeed() {
    const int index = Controller::instance()->addFeed(new Feed(nullptr));
    if (index < 0) return;   // the list is full: nothing changes
    addFeedWidget(uint(index));
    setSelected(true, uint(index));
}

void Window::removeFeed() {
    const auto& feeds = Controller::instance()->feeds();
    if (selectedFeed >= feeds.size()) return;
    const Feed* feed = feeds[selectedFeed];
    const auto answer = QMessageBox::question(this, tr("Delete Feed"),
                                              tr("Remove feed %1 : %2?").arg(feed->id() + 1).arg(feed->name()),
                                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok) return;
    Controller::instance()->removeFeed(int(selectedFeed));
    if (Controller::instance()->feeds().empty()) addFeed();
    populateFeeds();
}

}  // namespace ScreenCapture
