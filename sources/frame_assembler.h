// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <vector>

// Assembles frames (sync byte 127, then N code bytes) from a byte stream cut
// into pieces of any size. Bytes before a sync byte are skipped; the N bytes
// after it are data whatever their values. Complete frames queue in stream
// order, at most max_frames of them: wanted() tells the reader how many bytes
// it may take now, so the rest stays in the kernel (TCP flow control).
class FrameAssembler {
  public:
    explicit FrameAssembler(int bins = 1024, int max_frames = 4);

    int bins() const { return bins_; }
    // The one way to change N while a stream runs. The same N changes nothing:
    // buffered bytes, queued frames and the position in the frame stay. A new
    // N drops the queued frames of the old length (they cannot be rows of the
    // new one) and skips the bytes still missing from a half-built old frame,
    // so the sync search starts where the next frame does instead of inside
    // this one, where a data byte 127 would pass for a sync byte.
    void set_bins(int bins);
    // Forgets everything, as for a new stream.
    void clear();

    // Newest frame only: each complete frame replaces the one queued (which
    // is counted as dropped), and any number of bytes is wanted, so a reader
    // keeps up with any stream and the frame it takes is the newest. Turning
    // it on keeps only the newest of the queued frames.
    void set_newest_only(bool on);
    bool newest_only() const { return newest_only_; }
    // Frames completed and dropped since this assembler was made.
    std::uint64_t completed() const { return completed_; }
    std::uint64_t dropped() const { return dropped_; }

    // Feeds bytes; returns how many were taken. A piece no longer than
    // wanted() is always taken whole; bytes skipped while searching for a sync
    // byte are taken however many there are.
    std::int64_t feed(const char* data, std::int64_t size);
    std::int64_t feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }

    // How many bytes may be fed now without exceeding the frame queue.
    std::int64_t wanted() const;

    bool has_frame() const { return !frames_.empty(); }
    int queued_frames() const { return int(frames_.size()); }
    // Takes the oldest complete frame (N code bytes, without the sync byte).
    bool take_frame(std::vector<std::uint8_t>& out);

  private:
    void drop_older();

    int bins_;
    int max_frames_;
    bool newest_only_ = false;
    std::uint64_t completed_ = 0;
    std::uint64_t dropped_ = 0;
    bool in_frame_ = false;
    std::int64_t skip_ = 0;  // bytes of an old-length frame still to pass over
    std::vector<std::uint8_t> partial_;
    std::deque<std::vector<std::uint8_t>> frames_;
};
