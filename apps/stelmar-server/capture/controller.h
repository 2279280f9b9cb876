#pragma once
// The screen-capture mode's feeds, in order: a feed's id is its position, which is also its MSEX
// source id. One controller per program, on the GUI thread.
#include <QObject>
#include <string>
#include <utility>
#include <vector>

namespace ScreenCapture {

class Feed;

// MSEX streams sources 0 to 8: a feed past that could never be watched.
constexpr int max_feeds = 9;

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
