#pragma once
// Runs part of a GoogleTest test as a user without special rights, so that tests of files and folders that may
// not be read or written also run where the tests run as root (as CI does): root reads and writes everything.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace quorrin::testing {

// Runs body as the calling user when that is not root. As root, runs it in a child process that has dropped
// its rights to those of the user "nobody" (no supplementary groups); the child's failed expectations are
// printed by the child and fail the calling test. Skips the test when the rights cannot be dropped. The body
// makes its own files (a TempDir made as root may not be entered by "nobody").
inline void RunAsUnprivilegedUser(const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    constexpr int kCannotDrop = 77;
    constexpr int kFailed = 1;
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "cannot start a child process";
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) {
            _exit(kCannotDrop);
        }
        const bool failedBefore = ::testing::Test::HasFailure();
        body();
        const bool failed = ::testing::Test::HasFailure() && !failedBefore;
        std::fflush(nullptr);
        _exit(failed ? kFailed : 0);
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    ASSERT_EQ(waited, child) << "lost the child process";
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
        GTEST_SKIP() << "cannot drop root's rights to those of the user nobody";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as the user nobody failed (its messages are above); wait status " << status;
}

}  // namespace quorrin::testing
