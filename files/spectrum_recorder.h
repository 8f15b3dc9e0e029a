// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "common/power_log_line.h"

// Appends every row to a spectrum log (see power_log_line.h) while it runs.
//
// The interface thread only copies each row into a bounded queue; a writer
// thread of the recorder formats the lines and hands them to the system as
// soon as they come, so a crash of the program loses at most the rows still
// queued (milliseconds' worth), never what was written. Only whole lines are
// written: when a write fails (a full disk, a file size limit, an I/O error)
// the file is cut back to its last whole line, the recording stops and
// failure() says why. So it does when the queue overflows because the disk
// cannot keep up; the rows queued until then are still written.
class SpectrumRecorder {
  public:
    SpectrumRecorder();
    ~SpectrumRecorder();  // stops, writing what is queued
    SpectrumRecorder(const SpectrumRecorder&) = delete;
    SpectrumRecorder& operator=(const SpectrumRecorder&) = delete;

    // Starts appending to path, creating it when missing. An existing file
    // must be a spectrum log (one recorded before), so that a wrong choice
    // never adds lines to another kind of file; a last line cut by a crash
    // is dropped first. False, with *error saying why, when the file cannot be
    // used. A recording under way is stopped first.
    bool start(const QString& path, QString* error);

    // Interface thread: queues the row taken at time_ms. Does nothing when
    // not recording or after a failure.
    void add_row(std::int64_t time_ms, std::span<const double> levels, const LogFrequencies& where);

    // Writes what is queued, closes the file and ends the writer.
    void stop();

    // Started and not yet stopped (a failed recording is still "on" until
    // stop(), so that the failure can be reported once).
    bool recording() const { return writer_.joinable(); }
    QString path() const { return path_; }
    // Bytes of whole lines in the file now.
    std::int64_t file_size() const { return size_.load(std::memory_order_relaxed); }
    // Why the recording failed; empty while it runs or after a clean stop.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    QString failure() const;

    // Rows waiting for the writer may take this much memory (at N 4096, about
    // ten seconds of rows at 100 per second).
    static constexpr std::size_t max_queued_bytes = std::size_t{32} << 20;

    // Tests: the writer waits while this is set, as a disk that does not keep up.
    void hold_writer_for_test(bool hold);

  private:
    struct Row {
        std::int64_t time_ms = 0;
        LogFrequencies where;
        std::vector<double> levels;
    };

    void write_loop();
    void fail(const QString& why);

    int fd_ = -1;
    QString path_;
    std::thread writer_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Row> queue_;                   // under mutex_
    std::vector<std::vector<double>> spare_;  // emptied row buffers, reused; under mutex_
    std::size_t queued_bytes_ = 0;            // under mutex_
    bool stopping_ = false;                   // under mutex_
    bool overflowed_ = false;                 // under mutex_
    bool held_ = false;                       // under mutex_
    QString failure_;                         // under mutex_
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> size_{0};
};
