// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/file_sample_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>

// Serves sample bytes from one descriptor along one of two paths chosen in open(): a regular file
// is read and repositioned by offset, while anything else is read without blocking and paced by a
// notifier. open() has to succeed before read() or skip(), since it sets the descriptor, the kind
// of input and the usable length. When a stream has nothing to give, read() arms the notifier,
// whose single wake-up emits ready() so that the owner reads again. Both paths share ended_: once
// the end of the data or fail() has set it, read() returns 0 from then on.
FileSampleInput::FileSampleInput(const QString& path, qint64 sample_size, bool loop,
                                 QObject* parent)
    : SampleInput(parent),
      path_(path),
      sample_size_(std::max<qint64>(sample_size, 1)),
      loop_(loop) {}

FileSampleInput::~FileSampleInput() {
    delete notifier_;
    // The flags belong to the open file description, which standard input may share with other
    // processes such as the shell, so O_NONBLOCK left on would outlast this program.
    if (old_flags_ != -1) ::fcntl(fd_, F_SETFL, old_flags_);
    if (owns_fd_) ::close(fd_);
}

QString FileSampleInput::open() {
    if (path_ == "-") {
        fd_ = STDIN_FILENO;
        if (::isatty(fd_)) return "Standard input is a terminal: pipe the samples in";
    } else {
        fd_ = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return "Cannot open " + path_ + ": " + std::strerror(errno);
        owns_fd_ = true;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return "Cannot read " + path_ + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return path_ + " is a folder";
    regular_ = S_ISREG(st.st_mode);
    if (regular_) {
        // Integer division rounds down to whole samples: 1003 bytes of 2-byte samples give 501 * 2
        // = 1002.
        end_ = st.st_size / sample_size_ * sample_size_;
        // Standard input redirected from a file may arrive with its offset already moved; reading
        // goes on from there if it lies within the usable length.
        pos_ = ::lseek(fd_, 0, SEEK_CUR);
        if (pos_ < 0 || pos_ > end_) {
            ::lseek(fd_, 0, SEEK_SET);
            pos_ = 0;
        }
        // A looping empty file would never give a sample.
        ended_ = end_ == 0;
        return {};
    }
    // A pipe, socket or device: read without waiting, woken by the notifier.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
        return "Cannot read " + path_ + " without blocking: " + std::strerror(errno);
    if (!owns_fd_) old_flags_ = flags;
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read);
    // Stays off until a read() comes up empty, so the owner has to make the first read without
    // waiting for ready().
    notifier_->setEnabled(false);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // Only woken when a read found nothing: while bytes wait unread, the
        // reader is busy elsewhere and must not be called again and again.
        notifier_->setEnabled(false);
        emit ready();
    });
    return {};
}

void FileSampleInput::fail(const QString& what) {
    error_ = "Cannot read " + path_ + ": " + what;
    ended_ = true;
    if (notifier_) notifier_->setEnabled(false);
}

qint64 FileSampleInput::read(char* data, qint64 max) {
    if (ended_ || max <= 0) return 0;
    if (regular_) {
        // The wrap waits for the read after the last bytes, so one call never joins the end of the
        // file to its start.
        if (pos_ >= end_) {
            if (!loop_) {
                ended_ = true;
                return 0;
            }
            ::lseek(fd_, 0, SEEK_SET);
            pos_ = 0;
        }
        for (;;) {
            const ssize_t n = ::read(fd_, data, size_t(std::min(max, end_ - pos_)));
            if (n > 0) {
                pos_ += n;
                return n;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fail(std::strerror(errno));
            } else if (loop_ && pos_ > 0) {
                // The file shrank under us: go round from its start.
                end_ = pos_;
                ::lseek(fd_, 0, SEEK_SET);
                pos_ = 0;
                continue;
            } else {
                // Either there is no loop, or the file gave nothing even at offset 0, where going
                // round again would spin for ever.
                ended_ = true;
            }
            return 0;
        }
    }
    for (;;) {
        const ssize_t n = ::read(fd_, data, size_t(max));
        if (n > 0) return n;
        // Zero means that the writers have closed the pipe; one that is empty but still open gives
        // EAGAIN instead.
        if (n == 0) {
            ended_ = true;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            notifier_->setEnabled(true);
        } else {
            fail(std::strerror(errno));
        }
        return 0;
    }
}

qint64 FileSampleInput::skip(qint64 count) {
    if (!regular_) return SampleInput::skip(count);
    if (ended_ || count <= 0) return 0;
    qint64 target = pos_ + count;
    if (loop_) {
        // The remainder covers more than one round: with end_ 1000, pos_ 900 and count 350 the
        // target is 1250 % 1000 = 250. end_ is not zero here, as open() marks an empty file as
        // ended.
        target %= end_;
    } else if (target > end_) {
        // From 900 of 1000 bytes, a skip of 350 counts as 100. A skip that lands exactly on end_
        // does not come here and leaves it to the next read() to set ended_.
        count = end_ - pos_;
        target = end_;
        ended_ = true;  // the skip runs past the end: nothing is left to read
    }
    if (::lseek(fd_, target, SEEK_SET) < 0) {
        fail(std::strerror(errno));
        return 0;
    }
    pos_ = target;
    return count;
}
