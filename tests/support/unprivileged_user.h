#pragma once
// Runs part of a GoogleTest test as a user without special rights, so that tests of files and folders that may
// not be read or written also run where the tests run as root (as CI does): root reads and writes everything.

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorrin::testing {

// A copy of one of the project's programs that every user may run, for the part of a test run as "nobody": the
// program in the build folder cannot be reached when the checkout lies in a home folder that only its owner may
// enter (0700, as Debian makes them). Path() is empty when no such copy can be made, and Why() tells why.
class ProgramForEveryone {
public:
    explicit ProgramForEveryone(const std::filesystem::path& program)
    {
        namespace fs = std::filesystem;
        const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
        const fs::path copy = folder_.Path() / program.filename();
        std::error_code error;
        fs::permissions(folder_.Path(), everyone, fs::perm_options::replace, error);
        if (!error) {
            fs::copy_file(program, copy, error);
        }
        if (!error) {
            fs::permissions(copy, everyone, fs::perm_options::replace, error);
        }
        if (error) {
            why_ = "cannot copy " + program.string() + " to " + folder_.Text() + ": " + error.message();
            return;
        }
        for (fs::path folder = folder_.Path();; folder = folder.parent_path()) {
            struct stat info {};
            if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
                why_ = "other users cannot enter " + folder.string();
                return;
            }
            if (folder == folder.root_path()) {
                break;
            }
        }
        struct statvfs fileSystem {};
        if (statvfs(copy.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_NOEXEC) != 0) {
            why_ = "the file system of " + folder_.Text() + " does not let programs run";
            return;
        }
        path_ = copy.string();
    }

    const std::string& Path() const { return path_; }
    const std::string& Why() const { return why_; }

private:
    TempDir folder_;
    std::string path_;
    std::string why_;
};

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
