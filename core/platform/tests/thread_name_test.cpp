/*
 * Checks that a name set on one thread is neither seen nor overwritten by another, and that a
 * failed library open leaves an error text and no symbols.
 */
#include "core/platform/thread_name.h"
#include "core/platform/dynamic_library.h"

#include <gtest/gtest.h>
#include <thread>

TEST(ThreadName, NameIsPerThread) {
    platform::set_current_thread_name("GUI");
    std::string other = "unset";
    std::thread t([&] {
        other = platform::current_thread_name();
        platform::set_current_thread_name("VENG");
    });
    // Joining first makes the thread's write to other visible below.
    t.join();
    EXPECT_EQ(other, "");
    EXPECT_EQ(platform::current_thread_name(), "GUI");
}

TEST(DynamicLibrary, MissingLibraryReportsError) {
    platform::DynamicLibrary lib;
    EXPECT_FALSE(lib.open("libdoes-not-exist-corvane.so"));
    EXPECT_FALSE(lib.error().empty());
    EXPECT_EQ(lib.symbol("x"), nullptr);
}
