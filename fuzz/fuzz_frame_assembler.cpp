// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds FrameAssembler random pieces of a random byte stream, mixed with frame
// takes, clears and length changes (N changes in the middle of the stream),
// and checks it against a byte-at-a-time model of the wire format: the same
// frames in the same order, every frame exactly N bytes, the queue within its
// bound, and a reader that keeps to wanted() never has bytes left over. Each
// frame taken is decoded and must give the model's levels, centred.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "sources/frame_assembler.h"
#include "sources/spectrum_decoder.h"

namespace {
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// The wire format, one byte at a time: search for the sync byte, then take
// the next N bytes whatever their values.
struct Model {
    int bins = 0;
    bool in_frame = false;
    std::vector<std::uint8_t> partial;
    std::deque<std::vector<std::uint8_t>> frames;
    int skip = 0;  // bytes of an old-length frame still to pass over

    void take(std::uint8_t byte) {
        if (!in_frame) {
            in_frame = byte == FRAME_SYNC;
            partial.clear();
            return;
        }
        partial.push_back(byte);
        if (int(partial.size()) == bins) {
            frames.push_back(partial);
            in_frame = false;
        }
    }
    void feed(const std::uint8_t* bytes, std::int64_t size) {
        for (std::int64_t i = 0; i < size; ++i) {
            if (skip > 0) {
                --skip;
                continue;
            }
            take(bytes[i]);
        }
    }
    void reset(int new_bins) {
        bins = new_bins;
        in_frame = false;
        skip = 0;
        partial.clear();
        frames.clear();
    }
    // A new length: the rest of the old half-built frame is passed over.
    void change_bins(int new_bins) {
        if (new_bins == bins) return;
        if (in_frame) skip = bins - int(partial.size());
        in_frame = false;
        partial.clear();
        frames.clear();
        bins = new_bins;
    }
};

class Input {
  public:
    Input(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Up to n bytes of the input as stream bytes.
    const std::uint8_t* take(std::int64_t& n) {
        n = std::min<std::int64_t>(n, std::int64_t(size_ - at_));
        const std::uint8_t* p = data_ + at_;
        at_ += size_t(n);
        return p;
    }

  private:
    const std::uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The levels of a frame as the wire format defines them: bin (k + ceil(N/2)) mod N
// in column k, each 0.2 * log10(m * 2^e + 0.1).
void check_decoded(const std::vector<std::uint8_t>& frame, std::vector<double>& row) {
    const size_t n = frame.size();
    row.assign(n, -1.0);
    decode_spectrum_frame(frame, row);
    for (size_t k = 0; k < n; ++k) {
        const std::uint8_t code = frame[(k + (n + 1) / 2) % n];
        const double want = 0.2 * std::log10(double(code % 8) * std::ldexp(1.0, code / 8) + 0.1);
        check(std::fabs(row[k] - want) <= 1e-12, "a decoded level differs");
    }
}

int read_bins(Input& in) {
    return 1 + (in.byte() | in.byte() << 8) % 300;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Input in(data, size);
    const int max_frames = 1 + in.byte() % 6;
    const int bins = read_bins(in);
    FrameAssembler assembler(bins, max_frames);
    Model model;
    model.reset(bins);
    std::vector<std::uint8_t> frame;
    std::vector<double> row;

    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const std::int64_t wanted = assembler.wanted();
        check(wanted >= 0, "wanted() is negative");
        check((wanted == 0) == (assembler.queued_frames() == max_frames),
              "wanted() is 0 exactly when the queue is full");
        switch (op % 8) {
            case 0:
            case 1:
            case 2: {
                // A reader that asks for no more than wanted(), as the stream client does.
                std::int64_t n = std::min<std::int64_t>(in.byte() * (op % 8 == 2 ? 16 : 1), wanted);
                const std::uint8_t* piece = in.take(n);
                const std::int64_t used = assembler.feed(reinterpret_cast<const char*>(piece), n);
                check(used == n, "a piece within wanted() was not taken whole");
                model.feed(piece, used);
                break;
            }
            case 3:
            case 4: {
                // A careless reader that offers more than there is room for.
                std::int64_t n = in.byte() * 8;
                const std::uint8_t* piece = in.take(n);
                const std::int64_t used = assembler.feed(reinterpret_cast<const char*>(piece), n);
                check(used >= 0 && used <= n, "feed() took more than it was given");
                model.feed(piece, used);
                break;
            }
            case 5:
            case 6: {
                const bool had = assembler.has_frame();
                check(assembler.take_frame(frame) == had,
                      "take_frame() disagrees with has_frame()");
                if (had) {
                    check(int(frame.size()) == assembler.bins(), "a frame is not N bytes");
                    check(!model.frames.empty() && frame == model.frames.front(),
                          "frames differ from the wire format's");
                    model.frames.pop_front();
                    check_decoded(frame, row);
                }
                break;
            }
            case 7:
                if (op & 8) {
                    assembler.clear();
                    model.reset(model.bins);
                } else {
                    const int new_bins = read_bins(in);
                    assembler.set_bins(new_bins);
                    check(assembler.bins() == new_bins, "set_bins() did not take");
                    model.change_bins(new_bins);
                }
                break;
        }
        check(assembler.queued_frames() <= max_frames, "the frame queue outgrew its bound");
        check(assembler.queued_frames() == int(model.frames.size()),
              "queued frames differ from the wire format's");
    }
    // Drain: what is left must match too.
    while (assembler.take_frame(frame)) {
        check(!model.frames.empty() && frame == model.frames.front(),
              "frames differ from the wire format's");
        model.frames.pop_front();
    }
    check(model.frames.empty(), "frames were lost");
    return 0;
}
