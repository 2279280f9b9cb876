#include "apps/stelmar-server/capture/controller.h"

#include "apps/stelmar-server/capture/feed.h"
#include "apps/stelmar-server/capture/stream_frame.h"
#include "console/media/media_thread_object.h"

#include <QCoreApplication>

namespace ScreenCapture {

namespace {
Controller* the_controller = nullptr;
}

Controller* Controller::instance() {
    if (!the_controller) {
        the_controller = new Controller();
        // The media thread's picture slot sends on to the consoles that stream the source.
        set_media_thread_image_sink(&msex_stream_captured_image);
    }
    return the_controller;
}

bool Controller::exists() { return the_controller != nullptr; }

Controller::~Controller() {
    for (Feed* f : feeds_) delete f;
    if (the_controller == this) the_controller = nullptr;
}

void Controller::connectFeed(Feed* feed) {
    // Each new picture goes through the media thread object to the consoles that stream this source.
    connect(feed, &Feed::newImage, media_thread_object(), &MediaThread::streamImage);
}

int Controller::addFeed(Feed* feed) {
    if (int(feeds_.size()) >= max_feeds) {
        delete feed;
        return -1;
    }
    feed->setParent(nullptr);
    feed->setId(uint(feeds_.size()));
    feeds_.push_back(feed);
    connectFeed(feed);
    emit feedsChanged();
    return int(feed->id());
}

void Controller::removeFeed(int position) {
    if (position >= 0 && position < int(feeds_.size())) {
        delete feeds_[size_t(position)];
        feeds_.erase(feeds_.begin() + position);
    }
    renumberFeeds();
    emit feedsChanged();
}

void Controller::renumberFeeds() {
    for (size_t i = 0; i < feeds_.size(); ++i) feeds_[i]->setId(uint(i));
}

Feed* Controller::ensureFeed(int position) {
    if (position < 0 || position >= max_feeds) return nullptr;
    if (position < int(feeds_.size())) {
        delete feeds_[size_t(position)];
        feeds_[size_t(position)] = new Feed(uint(position));
        connectFeed(feeds_[size_t(position)]);
    } else {
        while (int(feeds_.size()) <= position) {
            feeds_.push_back(new Feed(uint(feeds_.size())));
            // A feed made only to reach a later record's number holds the smallest valid area and
            // output, never an empty area or a negative size.
            if (int(feeds_.size()) <= position) {
                feeds_.back()->setCaptureAreaUnchecked(0, 0, 1, 1);
                feeds_.back()->setOutputWidth(1);
                feeds_.back()->setOutputHeight(1);
            }
            connectFeed(feeds_.back());
        }
    }
    emit feedsChanged();
    return feeds_[size_t(position)];
}

std::vector<std::pair<int, std::string>> Controller::videoSources() const {
    std::vector<std::pair<int, std::string>> out;
    for (const Feed* f : feeds_) out.emplace_back(int(f->id()), f->name().toStdString());
    return out;
}

}  // namespace ScreenCapture
