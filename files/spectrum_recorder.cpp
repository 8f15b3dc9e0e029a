// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/spectrum_recorder.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString system_reason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Every byte of [data, data + size) to fd; false with errno set otherwise.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The size up to and with the last line end of the file's tail: what is
// left of the file when a line cut by a crash is dropped.
bool whole_lines_size(int fd, off_t size, off_t& whole) {
    char buf[4096];
    off_t end = size;
    while (end > 0) {
        const off_t from = end > off_t(sizeof buf) ? end - off_t(sizeof buf) : 0;
        const ssize_t n = ::pread(fd, buf, std::size_t(end - from), from);
        if (n != ssize_t(end - from)) return false;
        for (ssize_t i = n; i > 0; --i)
            if (buf[i - 1] == '\n') {
                whole = from + i;
                return true;
            }
        end = from;
    }
    whole = 0;
    return true;
}
}  // namespace

SpectrumRecorder::SpectrumRecorder() = default;

SpectrumRecorder::~SpectrumRecorder() {
    stop();
}

bool SpectrumRecorder::start(const QString& path, QString* error) {
    stop();
    const auto refuse = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (path.isEmpty()) return refuse(QStringLiteral("No file was given."));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return refuse(QStringLiteral("Cannot open %1: %2").arg(path, system_reason(errno)));
    const auto refuse_closing = [&](const QString& why) {
        ::close(fd);
        return refuse(why);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refuse_closing(QStringLiteral("Cannot read %1: %2").arg(path, system_reason(errno)));
    // A pipe or a device has no lines to keep whole and no size to show.
    if (!S_ISREG(st.st_mode))
        return refuse_closing(QStringLiteral("%1 is not a regular file.").arg(path));
    off_t size = st.st_size;
    if (size > 0) {
        char head[32] = {};
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        if (n < 0 || !starts_like_power_log_line(std::string_view(head, std::size_t(n))))
            return refuse_closing(
                QStringLiteral("%1 is not a spectrum log. Recording appends to a log of its "
                               "own: choose a new file or a log recorded before.")
                    .arg(path));
        off_t whole = size;
        if (!whole_lines_size(fd, size, whole))
            return refuse_closing(
                QStringLiteral("Cannot read %1: %2").arg(path, system_reason(errno)));
        if (whole != size && ::ftruncate(fd, whole) != 0)
            return refuse_closing(QStringLiteral("Cannot drop the cut last line of %1: %2")
                                      .arg(path, system_reason(errno)));
        size = whole;
    }
    fd_ = fd;
    path_ = path;
    size_ = std::int64_t(size);
    {
        std::lock_guard lock(mutex_);
        stopping_ = overflowed_ = false;
        failure_.clear();
        queued_bytes_ = 0;
    }
    failed_ = false;
    writer_ = std::thread([this] { write_loop(); });
    return true;
}

void SpectrumRecorder::add_row(std::int64_t time_ms, std::span<const double> levels,
                               const LogFrequencies& where) {
    if (!recording() || failed_.load(std::memory_order_relaxed)) return;
    const std::size_t bytes = levels.size() * sizeof(double) + sizeof(Row);
    {
        std::lock_guard lock(mutex_);
        if (overflowed_) return;
        if (queued_bytes_ + bytes > max_queued_bytes && !queue_.empty()) {
            // Waiting here would freeze the window, and a larger queue only
            // postpones the same end while holding more rows in memory.
            overflowed_ = true;
            failure_ = QStringLiteral(
                "The disk does not keep up with the rows; the recording "
                "has stopped.");
            wake_.notify_one();
            return;
        }
        Row row;
        row.time_ms = time_ms;
        row.where = where;
        if (!spare_.empty()) {
            row.levels = std::move(spare_.back());
            spare_.pop_back();
        }
        row.levels.assign(levels.begin(), levels.end());
        queue_.push_back(std::move(row));
        queued_bytes_ += bytes;
    }
    wake_.notify_one();
}

void SpectrumRecorder::write_loop() {
#ifdef __linux__
    // Background work: on a busy machine the interface thread goes first.
    // The queue holds seconds of rows, so the log only falls a little behind.
    setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
#endif
    std::deque<Row> batch;
    std::string text;
    LevelTexts level_texts;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return (!queue_.empty() && !held_) || stopping_; });
        if (queue_.empty()) break;  // stopping with nothing left
        batch.swap(queue_);
        queued_bytes_ = 0;
        const bool last = overflowed_;
        lock.unlock();

        text.clear();
        for (const Row& row : batch)
            append_power_log_line(text, row.time_ms, row.where, row.levels, &level_texts);
        const bool ok = write_all(fd_, text.data(), text.size());
        const int err = errno;
        if (ok) {
            size_.fetch_add(std::int64_t(text.size()), std::memory_order_relaxed);
        } else {
            // A failed write may have left part of a line: the file keeps its
            // whole lines only.
            if (::ftruncate(fd_, off_t(size_.load())) != 0) {
                // Nothing more can be done; the reason given is the write's.
            }
        }

        lock.lock();
        for (Row& row : batch)
            if (spare_.size() < 64) spare_.push_back(std::move(row.levels));
        batch.clear();
        if (!ok) {
            failure_ = QStringLiteral(
                           "Writing %1 failed: %2. The recording has stopped; the "
                           "file holds every row written before.")
                           .arg(path_, system_reason(err));
            failed_.store(true, std::memory_order_release);
            break;
        }
        if (last) {
            failed_.store(true, std::memory_order_release);
            break;
        }
    }
}

void SpectrumRecorder::stop() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        held_ = false;
    }
    wake_.notify_one();
    writer_.join();
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
        queued_bytes_ = 0;
    }
    ::close(fd_);
    fd_ = -1;
}

QString SpectrumRecorder::failure() const {
    std::lock_guard lock(mutex_);
    return failed_ ? failure_ : QString();
}

void SpectrumRecorder::hold_writer_for_test(bool hold) {
    {
        std::lock_guard lock(mutex_);
        held_ = hold;
    }
    wake_.notify_one();
}
