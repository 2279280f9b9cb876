#include "media/src/prioritised_status_receiver.h"

#include "core/platform/clock.h"

namespace {

int64_t now_ms() { return int64_t(platform::monotonic_ms()); }

}  // namespace

void PrioritisedStatusReceiver::queueText(Queue<TextEntry>& q, const QString& text) {
    TextEntry e;
    e.text = text;
    e.state = q.hold;
    if (!q.hold) e.shown_ms = now_ms();
    if (q.limit && q.entries.size() >= q.limit) q.entries.pop_front();
    q.entries.push_back(e);
}

void PrioritisedStatusReceiver::error(const QString& text) {
    // A flood of errors (a whole folder of broken files) would keep the screen busy for minutes:
    // past the limit the last entry counts the rest instead.
    if (errors_.entries.size() >= error_limit) {
        ++errors_dropped_;
        errors_.entries.back().text = QString("(+%1 more)").arg(errors_dropped_ + 1);
        return;
    }
    if (errors_.entries.empty()) errors_dropped_ = 0;
    queueText(errors_, text);
}

void PrioritisedStatusReceiver::status(const QString& text) { queueText(status_, text); }

void PrioritisedStatusReceiver::queueProgress(Queue<ProgressEntry>& q, size_t done, size_t total, const QString& text) {
    ProgressEntry e;
    e.done = unsigned(done);
    e.total = unsigned(total);
    e.text = text;
    if (done == total) {
        e.state = q.hold;
        if (!q.hold) e.shown_ms = now_ms();
    } else {
        e.state = 2;
    }
    if (q.limit && q.entries.size() >= q.limit) q.entries.pop_front();
    q.entries.push_back(e);
}

void PrioritisedStatusReceiver::progress(size_t done, size_t total, const QString& text) {
    queueProgress(progress_, done, total, text);
}

void PrioritisedStatusReceiver::partProgress(size_t done, size_t total, const QString& text) {
    queueProgress(part_progress_, done, total, text);
}

template <class Entry>
void PrioritisedStatusReceiver::expireQueue(Queue<Entry>& q, int64_t now) {
    while (!q.entries.empty()) {
        const Entry& head = q.entries.front();
        const int64_t age = head.state == 2 || head.shown_ms < 0 ? 0 : (now - head.shown_ms) / 1000;
        const int limit = q.entries.size() == 1 ? q.last_s : q.more_waiting_s;
        if (age <= limit) break;
        q.entries.pop_front();
    }
}

void PrioritisedStatusReceiver::expire() {
    const int64_t now = now_ms();
    expireQueue(errors_, now);
    if (errors_.entries.empty()) errors_dropped_ = 0;
    expireQueue(status_, now);
    expireQueue(progress_, now);
    expireQueue(part_progress_, now);
}

bool PrioritisedStatusReceiver::hasMessages() const {
    return !errors_.entries.empty() || !status_.entries.empty() || !progress_.entries.empty();
}

QString status_line_text(const QString& text, const ProgressEntry& progress, const ProgressEntry& part) {
    if (!text.isEmpty()) return text;
    QString line = progress.text;
    if (part.total > 0) {
        const uint64_t percent = uint64_t(part.done) * 100 / part.total;
        if (percent <= 99) line += QString(" (%1%)").arg(percent);
    }
    return line;
}

QString PrioritisedStatusReceiver::currentText() {
    Queue<TextEntry>& q = !errors_.entries.empty() ? errors_ : status_;
    if (q.entries.empty()) return {};
    TextEntry& head = q.entries.front();
    if (head.shown_ms < 0) head.shown_ms = now_ms();
    return head.text;
}

ProgressEntry PrioritisedStatusReceiver::currentProgress(Which which) {
    Queue<ProgressEntry>& q = which == whole ? progress_ : part_progress_;
    if (q.entries.empty()) return ProgressEntry();
    ProgressEntry& head = q.entries.front();
    if (head.shown_ms < 0) head.shown_ms = now_ms();
    return head;
}
