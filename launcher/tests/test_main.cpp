// The servers under test run on detached threads until the process ends, as in the launcher. Ending
// with _Exit keeps the static destructors from tearing their io_context away from under those threads
// (a hang or a crash after the last test otherwise).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::_Exit(failed);
}
