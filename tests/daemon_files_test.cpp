#include "daemon_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "e2e/temp_dir.h"

namespace {

// The start-up check must give a prompt answer for every kind of file at the
// page's name: a FIFO without a reader would otherwise hold the start-up until
// one comes.
TEST(DaemonFilesTest, CheckFileWritableDoesNotWaitForAReader)
{
    e2e::TempDir dir;
    const std::string fifo = dir.Path("page.html");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));

    static const struct {
        const char* label;
        bool withReader;
        bool writable;
    } cases[] = {
        {"FIFO without a reader", false, false},
        {"FIFO with a reader", true, true},
    };
    for (const auto& c : cases) {
        const int reader = c.withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        auto check = std::async(std::launch::async, [&] { return CheckFileWritable(fifo); });
        const bool prompt = check.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
        if (!prompt) {
            // Let the waiting open through, so that the test ends.
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            check.wait();
            close(fd);
        }
        if (reader >= 0)
            close(reader);
        ASSERT_TRUE(prompt) << c.label << ": the check waited";
        EXPECT_EQ(c.writable, check.get()) << c.label;
        struct stat st;
        ASSERT_EQ(0, lstat(fifo.c_str(), &st)) << c.label;
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.label;
    }
    EXPECT_TRUE(CheckFileWritable("/dev/null"));
}

}  // namespace
