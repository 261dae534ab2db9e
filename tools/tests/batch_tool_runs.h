#pragma once
// Running the batch tool as its own process, to be killed or disturbed in the middle of a run, and checking
// what it leaves under the save folder.

#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quorrin::testing {

// One run of quorrin-photo-batch [OPTIONS] SOURCE SAVE, its output in files beside the save folder. With pauseAfter,
// the tool stops itself once that many files are handled (WaitUntilPaused), until Resume.
class ToolRun {
public:
    ToolRun(const std::string& source, const std::string& save, const std::filesystem::path& logs,
            std::size_t pauseAfter = 0, std::vector<std::string> options = {})
        : out_(logs / "stdout.txt"), err_(logs / "stderr.txt")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = QUORRIN_PHOTO_BATCH_PROGRAM;
        std::vector<char*> argv = {program.data()};
        for (std::string& option : options) {
            argv.push_back(option.data());
        }
        argv.insert(argv.end(), {const_cast<char*>(source.c_str()), const_cast<char*>(save.c_str()), nullptr});
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            variables.emplace_back(*variable);
        }
        if (pauseAfter != 0) {
            variables.push_back("QUORRIN_BATCH_PAUSE_AFTER=" + std::to_string(pauseAfter));
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ToolRun()
    {
        if (pid_ > 0 && !waited_) {
            Kill();
        }
    }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    bool Started() const { return pid_ > 0; }
    // Waits until the tool has stopped itself; false when it ended (or died) first.
    bool WaitUntilPaused()
    {
        while (!waited_) {
            if (::waitpid(pid_, &status_, WUNTRACED) == pid_) {
                if (WIFSTOPPED(status_)) {
                    return true;
                }
                waited_ = true;
            } else if (errno != EINTR) {
                return false;
            }
        }
        return false;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    void Resume() { ::kill(pid_, SIGCONT); }
    // SIGKILL, and the process reaped; true when it was still running.
    bool Kill()
    {
        const bool running = !Ended();
        ::kill(pid_, SIGKILL);
        Wait();
        return running;
    }
    bool Ended()
    {
        if (waited_) {
            return true;
        }
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            waited_ = true;
        }
        return waited_;
    }
    // The exit status, or -1 when the process died of a signal.
    int Wait()
    {
        if (!waited_) {
            while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            waited_ = true;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool waited_ = false;
};

// A source tree of files with distinct contents: a file name met in several folders, file times spread over
// some years, sizes from a few bytes to about a megabyte (so that a kill often lands in a copy).
struct SourceFiles {
    std::string folder;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    std::vector<std::string> formerContents;  // what a source held before a test changed it, if it did

    // Every largeEvery-th file is large: largeSize bytes and up to three times as much again.
    SourceFiles(const TempDir& dir, const std::string& relative, int count, std::uint32_t seed, int largeEvery = 8,
                std::size_t largeSize = 256 * 1024)
        : folder(dir.Text() + "/" + relative)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < count; ++i) {
            const std::size_t size = i % largeEvery == 0 ? largeSize + random() % (3 * largeSize) : random() % 20000;
            std::string content = "file " + std::to_string(i) + "\n";
            const std::size_t header = content.size();
            content.resize(header + size);
            for (std::size_t k = header; k < content.size(); k += 4) {
                const std::uint32_t bits = random();
                std::memcpy(&content[k], &bits, std::min<std::size_t>(4, content.size() - k));
            }
            // Every fifth name repeats in another folder, filed on the same day and second: numbered names.
            const std::string name = i % 5 == 0 ? "DCIM" + std::to_string(i % 3) + "/IMG_" + std::to_string(i / 15)
                                                : "DCIM" + std::to_string(i % 3) + "/MVI_" + std::to_string(i);
            const std::string path = dir.WriteFile(relative + "/" + name + ".MP4", content);
            const std::time_t when = 1420000000 + static_cast<std::time_t>(i % 5 == 0 ? i / 15 : i) * 86400 * 7;
            const timespec times[2] = {{when, 0}, {when, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            paths.push_back(path);
            contents.push_back(std::move(content));
            formerContents.emplace_back();
        }
    }

    // The paths in the order the tool files them (sorted).
    std::vector<std::size_t> FilingOrder() const
    {
        std::vector<std::size_t> order(paths.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return paths[a] < paths[b]; });
        return order;
    }

    // The index of the source that holds (or held) exactly this content, or -1.
    int Find(const std::string& content) const
    {
        for (std::size_t i = 0; i < contents.size(); ++i) {
            if (contents[i] == content || (!formerContents[i].empty() && formerContents[i] == content)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// What the save folder holds: how often each source is there, and every entry that is not a complete copy.
struct SaveFolderState {
    std::vector<int> copies;            // per source
    std::vector<std::string> problems;  // temporary files, partial or foreign files
    int files = 0;

    SaveFolderState(const std::filesystem::path& save, const SourceFiles& sources) : copies(sources.paths.size(), 0)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(save, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.front() == '.') {
                problems.push_back("temporary file " + it->path().string());
                continue;
            }
            if (it->is_directory(error)) {
                continue;
            }
            if (!it->is_regular_file(error) || it->is_symlink(error)) {
                problems.push_back("not a regular file " + it->path().string());
                continue;
            }
            ++files;
            const int source = sources.Find(ReadFile(it->path()));
            if (source < 0) {
                problems.push_back("no complete copy of any source " + it->path().string());
            } else {
                ++copies[static_cast<std::size_t>(source)];
            }
        }
    }

    int Missing() const { return static_cast<int>(std::count(copies.begin(), copies.end(), 0)); }
    int Duplicated() const
    {
        return static_cast<int>(std::count_if(copies.begin(), copies.end(), [](int n) { return n > 1; }));
    }
};

// The number of files below a folder, 0 while it does not exist.
inline std::size_t FileCount(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::exists(folder, error) ? FilesBelow(folder).size() : 0;
}

// The number from an environment variable, or `fallback`.
inline int FromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

}  // namespace quorrin::testing
