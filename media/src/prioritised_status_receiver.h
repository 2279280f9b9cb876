#pragma once
// What the player shows of its background jobs' reports: errors before status texts, each kept
// on screen for a minimum time, older ones dropped while newer ones wait, and only the latest
// progress of the whole job and of its current item. Lives on the GUI thread; the jobs' senders
// reach it by queued signals. Times come from the platform clock.
#include "media/library/status_receiver.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>

struct ProgressEntry {
    unsigned done = 0, total = 0;
    QString text;
    int64_t shown_ms = -1;   // -1 until first shown (or, when not held, from its arrival)
    int state = 0;           // 2 still running, else the queue's hold switch
};

// The status line's text: the text shown, or without one the overall progress's text, with the
// part progress as " (n%)" while it is under way (a total above 0 and below 100 %).
QString status_line_text(const QString& text, const ProgressEntry& progress, const ProgressEntry& part);

class PrioritisedStatusReceiver : public QObject, public IStatusReceiver {
    Q_OBJECT
public:
    void error(const QString& text) override;
    void status(const QString& text) override;
    void progress(size_t done, size_t total, const QString& text) override;
    void partProgress(size_t done, size_t total, const QString& text) override;

    void expire();
    // The errors, status or progress queue holds something (part progress does not count).
    bool hasMessages() const;
    bool hasErrors() const { return !errors_.entries.empty(); }
    // The head error, else the head status text, else empty; marks it shown.
    QString currentText();
    enum Which { whole, part };
    ProgressEntry currentProgress(Which which);

private:
    template <class Entry>
    struct StatusQueue {
        int limit;      // -1 unbounded
        std::deque<Entry> entries;
        int hold;       // 1: an entry's time runs from when it is first shown
        int more_waiting_s, last_s;
        int64_t lastCheck = -1;
    };
    struct TextEntry {
        QString text;
        int64_t shown_ms = -1;
        int state = 0;
    };
    void queueText(StatusQueue<TextEntry>& q, const QString& text);
    void queueProgress(StatusQueue<ProgressEntry>& q, size_t done, size_t total, const QString& text);
    template <class Entry>
    void expireQueue(StatusQueue<Entry>& q);

    StatusQueue<TextEntry> errors_{-1, {}, 1, 1, 3};
    StatusQueue<TextEntry> status_{-1, {}, 0, 1, 3};
    StatusQueue<ProgressEntry> progress_{1, {}, 0, 1, 1};
    StatusQueue<ProgressEntry> part_progress_{1, {}, 0, 1, 1};
};
