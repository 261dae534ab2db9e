// quorrin-photo-batch SOURCE SAVE [--no-month-folders]
//
// Files every file beneath SOURCE into year/month folders under SAVE, exactly as the window does after a drop of
// SOURCE, a choice of SAVE and a press of the start button (copying; the originals are never changed). For
// scripts and benchmarks: needs no display.
//
// Standard output: the number of files found, then a summary. Standard error: a progress bar when it is a
// terminal, every folder beneath SOURCE that could not be read, every copy failure and message of the run. Exit
// status: 0 when every file was filed, 1 when any failed, a folder could not be read or the run was interrupted,
// 2 for wrong arguments or unusable folders.

#include "imaging/gdip_image.h"
#include "imaging/image_library.h"
#include "intake/folder_scan.h"
#include "organiser/batch_run.h"
#include "tools/console_window.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kExitFiled = 0;
constexpr int kExitFailures = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: quorrin-photo-batch SOURCE SAVE [--no-month-folders]\n"
    "\n"
    "Copies every file beneath the folder SOURCE into the folder SAVE, as SAVE/yyyy/MM/ (or SAVE/yyyy/ with\n"
    "--no-month-folders) under the name yyyyMMdd_HHmmss_Model_CRC.ext, from the picture's EXIF date and camera\n"
    "model or else the file's times. SAVE is made when missing. The files under SOURCE are never changed.\n"
    "\n"
    "Exit status: 0 all filed, 1 some files could not be filed or some folders could not be read (each is\n"
    "listed on standard error), 2 wrong arguments or an unusable folder.\n";

std::atomic<bool> stopRequested{false};

extern "C" void RequestStop(int) { stopRequested.store(true); }

struct Arguments {
    std::string source;
    std::string save;
    bool monthFolders = true;
};

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "quorrin-photo-batch: %s\n\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

int FolderError(const std::string& what, const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "quorrin-photo-batch: %s '%s': %s\n", what.c_str(), path.c_str(), reason.c_str());
    return kExitUsage;
}

// The folder as an absolute text without a trailing separator (the root stays "/").
std::string FolderText(const std::string& argument)
{
    std::error_code error;
    std::string text = std::filesystem::absolute(argument, error).lexically_normal().string();
    if (error) {
        text = argument;
    }
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::string CheckSource(const std::string& source)
{
    std::error_code error;
    if (!std::filesystem::is_directory(source, error)) {
        return error ? error.message() : std::string("not a folder");
    }
    DIR* dir = opendir(source.c_str());
    if (dir == nullptr) {
        return std::strerror(errno);
    }
    closedir(dir);
    return {};
}

std::string MakeSaveFolder(const std::string& save)
{
    std::error_code error;
    std::filesystem::create_directories(save, error);
    if (error) {
        return error.message();
    }
    if (!std::filesystem::is_directory(save, error)) {
        return "not a folder";
    }
    if (access(save.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    std::vector<std::string> folders;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            std::fputs(kUsage, stdout);
            return kExitFiled;
        }
        if (!optionsEnded && argument == "--no-month-folders") {
            arguments.monthFolders = false;
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return UsageError("unknown option " + argument);
        } else {
            folders.push_back(argument);
        }
    }
    if (folders.size() != 2) {
        return UsageError(folders.size() < 2 ? "SOURCE and SAVE are both needed" : "too many arguments");
    }
    if (folders[0].empty() || folders[1].empty()) {
        return UsageError("a folder argument is empty");
    }
    arguments.source = FolderText(folders[0]);
    arguments.save = FolderText(folders[1]);

    if (const std::string problem = CheckSource(arguments.source); !problem.empty()) {
        return FolderError("cannot read the source folder", arguments.source, problem);
    }
    if (const std::string problem = MakeSaveFolder(arguments.save); !problem.empty()) {
        return FolderError("cannot use the save folder", arguments.save, problem);
    }
    std::uintptr_t token = 0;
    const quorrin::GdiplusStartupInput startup;
    if (quorrin::GdiplusStartup(&token, &startup, nullptr) != quorrin::kGpOk || token == 0) {
        std::fprintf(stderr, "quorrin-photo-batch: the image library did not start\n");
        return kExitUsage;
    }

    // Interrupting ends the run after the current file, so that no copy is cut off halfway. A second
    // interrupt ends the process at once.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const auto started = std::chrono::steady_clock::now();
    quorrin::ConsoleWindow window(arguments.monthFolders, isatty(STDERR_FILENO) == 1);

    std::vector<std::string> fileList;
    const quorrin::FolderScanResult scan = quorrin::ScanDroppedFolder(arguments.source.c_str(), fileList, window);
    for (const quorrin::UnreadableFolder& folder : scan.unreadableFolders) {
        std::fprintf(stderr, "quorrin-photo-batch: cannot read the folder '%s': %s\n", folder.path.c_str(),
                     std::strerror(folder.error));
    }
    std::printf("Found %zu files in %s\n", fileList.size(), arguments.source.c_str());
    std::fflush(stdout);

    const std::size_t total = fileList.size();
    quorrin::GdipImage image;
    std::int32_t handlingMode = 0;
    std::int32_t monthFolders = 0;
    quorrin::BatchJob job{window, std::move(fileList), arguments.save, handlingMode, monthFolders, image};
    quorrin::RunBatch(job, stopRequested);
    window.EndProgress();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int done = window.Position();
    const int failed = window.Failures();
    std::printf("Filed %d, failed %d, in %.1f s\n", done - failed, failed, seconds);
    if (!scan.unreadableFolders.empty()) {
        std::printf("Not read: %zu folders\n", scan.unreadableFolders.size());
    }
    if (stopRequested.load() && static_cast<std::size_t>(done) < total) {
        std::printf("Interrupted: %zu files were not handled\n", total - static_cast<std::size_t>(done));
        return kExitFailures;
    }
    return failed > 0 || !scan.unreadableFolders.empty() ? kExitFailures : kExitFiled;
}
