#pragma once
// The batch tool's events sink: a run's events as the tool's lines and report rows. Standard output gets a dry run's
// line for every file (SOURCE -> TARGET (would be filed)); standard error a progress bar when it is a terminal, every
// file that could not be filed, and the originals that could not be removed and a full disk, each once; the report a
// row for every file as the run goes. Paths are shown as the system writes them (NativePathText).

#include "organiser/run_events.h"
#include "tools/file_report.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace quorrin {

class BatchToolSink : public RunEvents {
public:
    struct Settings {
        std::string source;  // the folders of the run, for the lines that name them
        std::string save;
        std::string report;  // the report's path as given ("" without a report), for the line that names it
        bool move = false;
        bool dryRun = false;
        bool progressBar = false;  // draw a bar on standard error
        // The number of files after which the tool stops itself (StopThisProcess) until it is continued; 0 for never.
        std::size_t pauseAfter = 0;
    };
    // `report` receives a row per file while it is open.
    BatchToolSink(const Settings& settings, FileReport& report, std::FILE* out = stdout, std::FILE* err = stderr);

    void RunStarted(std::size_t count) override;
    void RunRefused(RunRefusal why, const std::error_code& error) override;
    void FileDone(const FileResult& file) override;
    void Progress(std::size_t done, std::size_t count) override;
    // Takes the progress bar off the screen, before the summary.
    void RunEnded(const RunTally& tally) override;

    // Writes one line to standard error, around the progress bar.
    void Note(const std::string& line);
    // The report could not be written (errno says why): says so once it is known, and writes no more rows.
    void ReportFailed();
    bool ReportHasFailed() const { return reportFailed_; }

private:
    void DrawProgress(bool force);
    void ClearProgressLine();

    Settings settings_;
    FileReport& report_;
    std::FILE* out_;
    std::FILE* err_;
    bool outOfRoomTold_ = false;
    bool originalKeptTold_ = false;
    bool reportFailed_ = false;
    bool barShown_ = false;
    std::size_t done_ = 0;
    std::size_t count_ = 0;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// The line that names a file that could not be filed (or, in a dry run, would not be), and why.
std::string FailureLine(const std::string& source, const PlacementResult& result, bool move, bool dryRun);

}  // namespace quorrin
