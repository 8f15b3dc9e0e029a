// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/frame_assembler.h"

#include <algorithm>
#include <cstring>

#include "sources/spectrum_decoder.h"

// Each byte fed is passed over while skip_ is positive, searched for a sync byte between frames,
// or appended to partial_ inside one. A full partial_ moves to the back of frames_, which
// take_frame empties from the front. This state lives in members, so a frame may span many feed
// calls.
FrameAssembler::FrameAssembler(int bins, int max_frames)
    : bins_(std::max(bins, 1)), max_frames_(std::max(max_frames, 1)) {}

void FrameAssembler::set_bins(int bins) {
    bins = std::max(bins, 1);
    if (bins == bins_) return;
    // Measured with the old N, so it must come before partial_ is cleared and bins_ changes: with
    // 1000 of 1024 bytes held, 24 are skipped. Between frames, a skip still running from an
    // earlier change is kept.
    if (in_frame_) skip_ = bins_ - std::int64_t(partial_.size());
    in_frame_ = false;
    partial_.clear();
    frames_.clear();
    bins_ = bins;
}

// The completed and dropped counts and the newest-only mode survive.
void FrameAssembler::clear() {
    in_frame_ = false;
    skip_ = 0;
    partial_.clear();
    frames_.clear();
}

void FrameAssembler::set_newest_only(bool on) {
    newest_only_ = on;
    if (on) drop_older();
}

void FrameAssembler::drop_older() {
    while (frames_.size() > 1) {
        frames_.pop_front();
        ++dropped_;
    }
}

std::int64_t FrameAssembler::wanted() const {
    // Everything there is: older frames make room for newer ones.
    if (newest_only_) return std::int64_t(1) << 40;
    if (int(frames_.size()) >= max_frames_) return 0;
    // Room for the frame in progress plus the free queue slots, each with its sync byte.
    const std::int64_t rest = in_frame_ ? bins_ - std::int64_t(partial_.size()) : bins_ + 1;
    // With N 1024, four slots, one frame queued and none in progress: 1025 + 2 * 1025 = 3075
    // bytes.
    return skip_ + rest + std::int64_t(max_frames_ - int(frames_.size()) - 1) * (bins_ + 1);
}

std::int64_t FrameAssembler::feed(const char* data, std::int64_t size) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    std::int64_t used = 0;
    // A full queue ends the loop early; the bytes beyond the returned count were not consumed.
    while (used < size && (newest_only_ || int(frames_.size()) < max_frames_)) {
        if (skip_ > 0) {
            const std::int64_t n = std::min(skip_, size - used);
            skip_ -= n;
            used += n;
            continue;
        }
        if (!in_frame_) {
            const auto* sync = static_cast<const std::uint8_t*>(
                std::memchr(bytes + used, FRAME_SYNC, size_t(size - used)));
            if (!sync) return size;  // nothing but bytes to skip
            used = sync - bytes + 1;
            in_frame_ = true;
            partial_.clear();
            partial_.reserve(size_t(bins_));
            continue;
        }
        // Stops at the frame's end, so the byte after it goes to the sync search.
        const std::int64_t take =
            std::min<std::int64_t>(bins_ - std::int64_t(partial_.size()), size - used);
        partial_.insert(partial_.end(), bytes + used, bytes + used + take);
        used += take;
        if (std::int64_t(partial_.size()) == bins_) {
            frames_.push_back(std::move(partial_));
            partial_ = {};
            in_frame_ = false;
            ++completed_;
            if (newest_only_) drop_older();
        }
    }
    return used;
}

bool FrameAssembler::take_frame(std::vector<std::uint8_t>& out) {
    if (frames_.empty()) return false;
    out = std::move(frames_.front());
    frames_.pop_front();
    return true;
}
