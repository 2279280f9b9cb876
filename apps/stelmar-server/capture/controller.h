#pragma once
// The screen-capture mode's feeds, in order: a feed's id is its position, which is also its MSEX
// source id. One controller per program, on the GUI thread.
#include <QObject>
#include <string>
#include <utility>
#include <vector>

namespace ScreenCapture {

class Feed;

// The status file numbers a feed with two hexadecimal digits. Feeds past the nine that MSEX
// streams are listed as sources and send their DMX pixels all the same.
constexpr int max_feeds = 256;

class Controller : public QObject {
    Q_OBJECT
public:
    static Controller* instance();
    static bool exists();
    ~Controller() override;

    // Takes the feed and gives its id; -1 (and the feed deleted) when the list is full.
    int addFeed(Feed* feed);
    void removeFeed(int position);
    void renumberFeeds();
    // The feed at position for a loaded record: a fresh one replaces a feed there, or fresh ones
    // are appended up to it. Null for a position past max_feeds.
    Feed* ensureFeed(int position);
    // The MSEX source list: (id, name) per feed in order.
    std::vector<std::pair<int, std::string>> videoSources() const;
    const std::vector<Feed*>& feeds() const { return feeds_; }

signals:
    void feedsChanged();

private:
    Controller() = default;
    void connectFeed(Feed* feed);
    std::vector<Feed*> feeds_;
};

}  // namespace ScreenCapture
