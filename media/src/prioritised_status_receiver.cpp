/*
 * Queues background jobs' reports in four queues and hands out the head entry of each for display.
 * Reports append at the tail; the current* getters read the head and stamp it if its time has not
 * started, and expire() drops heads that have had their time. Nothing here expires by itself, so
 * expire() has to be called repeatedly.
 */
#include "media/src/prioritised_status_receiver.h"

#include "core/platform/clock.h"

namespace {

int64_t now_ms() { return int64_t(platform::monotonic_ms()); }

}  // namespace

void PrioritisedStatusReceiver::queueText(StatusQueue<TextEntry>& q, const QString& text) {
    TextEntry e;
    e.text = text;
    e.state = q.hold;
    // Without hold, time runs from arrival, so a status text waiting behind errors can expire
    // unseen. A held error keeps -1 until currentText() first returns it.
    if (!q.hold) e.shown_ms = now_ms();
    if (q.limit > 0 && q.entries.size() >= size_t(q.limit)) q.entries.pop_front();
    q.entries.push_back(e);
}

void PrioritisedStatusReceiver::error(const QString& text) { queueText(errors_, text); }

void PrioritisedStatusReceiver::status(const QString& text) { queueText(status_, text); }

void PrioritisedStatusReceiver::queueProgress(StatusQueue<ProgressEntry>& q, size_t done, size_t total,
                                              const QString& text) {
    ProgressEntry e;
    e.done = unsigned(done);
    e.total = unsigned(total);
    e.text = text;
    if (done == total) {
        e.state = q.hold;
        if (!q.hold) e.shown_ms = now_ms();
    } else {
        // An unfinished entry does not age; with a limit of 1, the next report replaces it. A
        // report of 0 of 0 counts as finished.
        e.state = 2;
    }
    if (q.limit > 0 && q.entries.size() >= size_t(q.limit)) q.entries.pop_front();
    q.entries.push_back(e);
}

void PrioritisedStatusReceiver::progress(size_t done, size_t total, const QString& text) {
    queueProgress(progress_, done, total, text);
}

void PrioritisedStatusReceiver::partProgress(size_t done, size_t total, const QString& text) {
    queueProgress(part_progress_, done, total, text);
}

template <class Entry>
void PrioritisedStatusReceiver::expireQueue(StatusQueue<Entry>& q) {
    q.lastCheck = now_ms();
    const int64_t now = q.lastCheck;
    while (!q.entries.empty()) {
        const Entry& head = q.entries.front();
        // Whole seconds, rounded down: with a limit of 3, an age of 3999 ms gives 3 and stays,
        // 4000 ms gives 4 and goes.
        const int64_t age = head.state == 2 || head.shown_ms < 0 ? 0 : (now - head.shown_ms) / 1000;
        const int limit = q.entries.size() == 1 ? q.last_s : q.more_waiting_s;
        if (age <= limit) break;
        q.entries.pop_front();
    }
}

void PrioritisedStatusReceiver::expire() {
    expireQueue(errors_);
    expireQueue(status_);
    expireQueue(progress_);
    expireQueue(part_progress_);
}

bool PrioritisedStatusReceiver::hasMessages() const {
    return !errors_.entries.empty() || !status_.entries.empty() || !progress_.entries.empty();
}

QString status_line_text(const QString& text, const ProgressEntry& progress, const ProgressEntry& part) {
    if (!text.isEmpty()) return text;
    QString line = progress.text;
    // The zero total of a default entry, returned for an empty queue, must not reach the division.
    // 199 of 200 shows 99%; 200 of 200 shows no suffix.
    if (part.total > 0) {
        const uint64_t percent = uint64_t(part.done) * 100 / part.total;
        if (percent <= 99) line += QString(" (%1%)").arg(percent);
    }
    return line;
}

QString PrioritisedStatusReceiver::currentText() {
    StatusQueue<TextEntry>& q = !errors_.entries.empty() ? errors_ : status_;
    if (q.entries.empty()) return {};
    TextEntry& head = q.entries.front();
    if (head.shown_ms < 0) head.shown_ms = now_ms();
    return head.text;
}

ProgressEntry PrioritisedStatusReceiver::currentProgress(Which which) {
    StatusQueue<ProgressEntry>& q = which == whole ? progress_ : part_progress_;
    if (q.entries.empty()) return ProgressEntry();
    ProgressEntry& head = q.entries.front();
    if (head.shown_ms < 0) head.shown_ms = now_ms();
    return head;
}
