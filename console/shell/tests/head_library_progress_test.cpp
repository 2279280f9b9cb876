// The progress box of a head library job: it comes up only for a job that takes a while, shows
// the share done from 0 to 100% in the console's colours, and goes when the job ends.
#include "console/shell/head_library_progress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <atomic>
#include <thread>

#include "console/shell/cv_message_box.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/window_widgets.h"
#include "core/files/head_library_jobs.h"

namespace {

std::atomic<int> step_to{0};
std::atomic<bool> may_end{false};

// A job of 200 heads that reports each head and waits for the test between them.
int two_hundred_heads() {
    for (int head = 0; head <= 200; ++head) {
        while (step_to < head && !may_end) std::this_thread::yield();
        note_head_library_progress(head / 2);
    }
    while (!may_end) std::this_thread::yield();
    return 1;
}

void run_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(HeadLibraryProgress, ALongJobShowsItsShareFromNoneToAllAndTheBoxGoesAtTheEnd) {
    shell_test_application();
    step_to = 0;
    may_end = false;
    ASSERT_EQ(start_head_library_job(&two_hundred_heads, nullptr), 1);
    watch_head_library_job("Please wait while the heads are expanded...");
    EXPECT_EQ(head_library_progress_box(), nullptr) << "not for a glance";
    run_for(head_library_box_delay_ms + 250);
    QPointer<CvProgressBox> box = head_library_progress_box();
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(box->text(), "Please wait while the heads are expanded...");
    EXPECT_EQ(box->progressBar()->text(), "0%");
    EXPECT_FALSE(box->grab().isNull());
    step_to = 100;
    run_for(300);
    EXPECT_EQ(box->progressBar()->text(), "50%");
    step_to = 200;
    run_for(300);
    EXPECT_EQ(box->progressBar()->text(), "100%");
    may_end = true;
    ASSERT_TRUE(stop_head_library_job(2000));
    run_for(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull()) << "the box goes with the job";
    finish_head_library_job();
}

TEST(HeadLibraryProgress, AShortJobShowsNoBox) {
    shell_test_application();
    may_end = true;
    ASSERT_EQ(start_head_library_job(&two_hundred_heads, nullptr), 1);
    watch_head_library_job("Please wait...");
    ASSERT_TRUE(stop_head_library_job(2000));
    run_for(head_library_box_delay_ms + 200);
    EXPECT_EQ(head_library_progress_box(), nullptr);
    EXPECT_EQ(window_widget(message_box_window_id), nullptr);
    finish_head_library_job();
}
