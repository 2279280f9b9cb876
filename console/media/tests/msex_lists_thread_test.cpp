// The GUI's folder and file lookups against the media thread rewriting a server's lists as its
// replies come in; also run under the thread checker.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "console/media/msex_client.h"
#include "console/media/tests/fake_msex_server.h"

namespace {

TEST(MsexListsThread, LookupsWhileRepliesRewriteTheListsSeeAWholeList) {
    constexpr int server = 3;
    msex_reset_all();
    const std::vector<uint8_t> libraries = fake_library_list();
    const std::vector<uint8_t> clips = fake_element_info(1), empty = fake_element_info(0);
    std::atomic<bool> done{false};
    std::thread media([&] {
        // Library 1's two elements and library 0's none in turn, the library list between.
        for (int i = 0; i < 2000; ++i) {
            msex_handle(server, libraries.data(), libraries.size());
            const std::vector<uint8_t>& list = i % 2 ? empty : clips;
            msex_handle(server, list.data(), list.size());
        }
        done = true;
    });
    int lookups = 0;
    while (!done || lookups < 100) {
        const uint8_t folder = msex_folder_start(server, 12);
        EXPECT_TRUE(folder == 10 || folder == 12) << int(folder);
        const uint8_t file = msex_file_start(server, 5);
        EXPECT_TRUE(file == 1 || file == 5) << int(file);
        const MsexLibrary second = msex_library(server, 1);
        EXPECT_TRUE(second.number == 0 || (second.number == 1 && second.range_start == 10)) << int(second.number);
        ++lookups;
    }
    media.join();
    EXPECT_EQ(msex_folder_start(server, 12), 10) << "the last list read holds library 1 from 10";
    EXPECT_EQ(msex_file_start(server, 5), 5) << "the last element list read is library 0's: none";
    msex_reset_all();
    EXPECT_EQ(msex_folder_start(server, 12), 12) << "no list known after a reset";
}

}  // namespace
