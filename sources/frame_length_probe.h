// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Finds the length of the frames a server sends from the raw bytes of its
// stream, so that a server whose N differs from the viewer's can be named:
// with the wrong N every row is a plausible but wrong spectrum.
//
// A frame is the sync byte 127 and K code bytes, so the sync bytes stand
// K + 1 bytes apart from one end of the stream to the other. Data bytes of
// 127 are frequent, and often in runs; the probe looks only at the 127s at
// the edge of their run (a sync byte is one unless both its neighbours are
// 127), so a wide band of 127s in every frame does not make chains at every
// step near the frame's spacing. It takes the smallest step at which such
// 127s chain across most of what it has seen, longer than chance would make
// one; where 127s are dense, only lengths that differ from N by a power of two
// are named. Bytes between frames break the chain where they stand; a stream
// with such bytes after every frame gives no answer rather than a wrong one.
// Each look at a full window (up to 1 MiB) costs a few milliseconds.
class FrameLengthProbe {
  public:
    explicit FrameLengthProbe(int bins = 1024);

    // The viewer's N; forgets what was seen (as does clear()).
    void set_bins(int bins);
    void clear();
    int bins() const { return bins_; }

    // Bytes of the stream, in order, in pieces of any size.
    void feed(const char* data, std::int64_t size);

    // The server's frame length once the bytes show it (it may be bins()).
    std::optional<int> server_bins() const { return found_; }
    bool mismatch() const { return found_ && *found_ != bins_; }

  private:
    struct Chain {
        std::int64_t span = 0;  // bytes from its first 127 to its last
        int length = 0;         // its 127s
        int marks = 0;          // of which at a run's edge
    };
    struct Chains {
        std::int64_t farthest = 0;  // span of the farthest-reaching one
        int count = 0;              // how many span the window
    };

    void analyse();
    bool is_mark(std::int64_t at) const;
    // The chain of 127s from first at this step; note_walked marks its bytes.
    Chain walk(std::int64_t first, std::int64_t step, bool note_walked);
    // Whether a chain spans the window, long enough and with enough marks.
    bool counts(const Chain& chain, int min_length) const;
    // The chains at this step that count, each walked once.
    Chains chains_at(std::int64_t step, int min_length);
    // Steps whose chains span the window: the usual ones (N times or over a
    // power of two, plus one) and those seen in the data; how many chains
    // were tried to find them.
    std::vector<std::int64_t> spanning_steps(double& chains_tried);
    bool is_usual(std::int64_t step) const;
    // How long a chain must be not to be chance, when this many were tried.
    int not_by_chance(double chains_tried) const;

    int bins_ = 1;
    std::size_t capacity_ = 0;       // bytes analysed together at most
    std::size_t next_analysis_ = 0;  // window size at which to look next
    std::vector<std::uint8_t> window_;
    std::vector<std::uint32_t> marks_;  // positions of the 127s at a run's edge (in analyse)
    std::int64_t sync_bytes_ = 0;       // 127s in the window (in analyse)
    std::int64_t budget_ = 0;           // work left for this look
    std::vector<bool> walked_;          // bytes on a chain already walked (in chains_at)
    std::optional<int> found_;
};
