// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/frame_length_probe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_set>

#include "sources/spectrum_decoder.h"

namespace {
// A chain must have at least this many 127s (three frames between them),
// more when chance would make one so long, and span this share of the window
// to count as the stream's own spacing.
constexpr int kMinChain = 4;
constexpr std::int64_t kSpanPercent = 60;
// A spacing is taken only when 127s this dense would make a chain that long
// by chance less often than this, over every chain tried.
constexpr double kChance = 0.01;
// The window holds 32 frames of the viewer's length, so that frames four
// times as long still make a chain of eight; within these bounds in bytes
// (a look at a full window of the largest size takes a few milliseconds).
constexpr std::size_t kMinWindow = 64 * 1024;
constexpr std::size_t kMaxWindow = 1024 * 1024;
// Spacings other than N times or over a power of two are looked for only
// where 127s are this sparse: denser ones (runs, bands) make chains at other
// steps, and the search would cost too much.
constexpr double kSparse = 0.05;
// Pairs tried, and then bytes visited, when looking for a spacing other than
// N + 1, at most each: a look must not hold the interface thread for long.
constexpr std::int64_t kBudget = 1 << 19;
// Spacings that span the window and get a full look, at most (the smallest).
constexpr std::size_t kMaxCandidates = 16;
}  // namespace

FrameLengthProbe::FrameLengthProbe(int bins) {
    set_bins(bins);
}

void FrameLengthProbe::set_bins(int bins) {
    bins_ = std::max(bins, 1);
    capacity_ = std::clamp(32 * (std::size_t(bins_) + 1), kMinWindow, kMaxWindow);
    clear();
}

void FrameLengthProbe::clear() {
    window_.clear();
    found_.reset();
    // A first look early (a server of another N is best named at once), then
    // at twice as many bytes each time until the window is full.
    next_analysis_ = std::min(std::max<std::size_t>(4 * (std::size_t(bins_) + 1), 512), capacity_);
}

void FrameLengthProbe::feed(const char* data, std::int64_t size) {
    if (window_.capacity() < capacity_) window_.reserve(capacity_);
    while (size > 0) {
        const auto take =
            std::min<std::int64_t>(size, std::int64_t(next_analysis_ - window_.size()));
        window_.insert(window_.end(), data, data + take);
        data += take;
        size -= take;
        if (window_.size() < next_analysis_) continue;
        analyse();
        if (window_.size() >= capacity_) {
            // A fresh window each time: a verdict stays until a later window
            // gives another one.
            window_.clear();
            next_analysis_ = capacity_;
        } else {
            next_analysis_ = std::min(next_analysis_ * 2, capacity_);
        }
    }
}

bool FrameLengthProbe::is_mark(std::int64_t at) const {
    const auto size = std::int64_t(window_.size());
    return window_[size_t(at)] == FRAME_SYNC &&
           (at == 0 || window_[size_t(at - 1)] != FRAME_SYNC || at + 1 == size ||
            window_[size_t(at + 1)] != FRAME_SYNC);
}

FrameLengthProbe::Chain FrameLengthProbe::walk(std::int64_t first, std::int64_t step,
                                               bool note_walked) {
    // Through every 127: a sync byte inside a run of them is no mark, but it
    // is still a 127.
    const auto size = std::int64_t(window_.size());
    Chain chain;
    for (std::int64_t at = first; at < size && window_[size_t(at)] == FRAME_SYNC; at += step) {
        --budget_;
        if (note_walked) walked_[size_t(at)] = true;
        chain.span = at - first;
        ++chain.length;
        if (is_mark(at)) ++chain.marks;
    }
    return chain;
}

bool FrameLengthProbe::counts(const Chain& chain, int min_length) const {
    // Mostly the middles of wide runs, at a step near their own repeat, is
    // not a chain of syncs.
    return chain.length >= min_length && chain.marks * 3 >= chain.length &&
           chain.span * 100 >= std::int64_t(window_.size()) * kSpanPercent;
}

FrameLengthProbe::Chains FrameLengthProbe::chains_at(std::int64_t step, int min_length) {
    walked_.assign(window_.size(), false);
    Chains found;
    for (const std::uint32_t first : marks_) {
        if (--budget_ < 0) return {};  // out of time: as if none counted
        if (walked_[first]) continue;  // on a chain walked already
        const Chain chain = walk(first, step, true);
        if (!counts(chain, min_length)) continue;
        ++found.count;
        found.farthest = std::max(found.farthest, chain.span);
    }
    return found;
}

int FrameLengthProbe::not_by_chance(double chains_tried) const {
    // A chain tried has its first two bytes; each further step lands on a 127
    // with about the density of the 127s.
    const double density = double(sync_bytes_) / double(window_.size());
    if (density >= 0.75) return std::numeric_limits<int>::max();
    const double more = std::log(kChance / std::max(chains_tried, 1.0)) / std::log(density);
    return std::max(kMinChain, 2 + int(std::ceil(more)));
}

bool FrameLengthProbe::is_usual(std::int64_t step) const {
    // The usual mistake: the two lengths differ by a power of two.
    const std::int64_t k = step - 1, n = bins_;
    for (int shift = 1; shift <= 6; ++shift)
        if (k == n << shift || (n >> shift >= 1 && k == n >> shift && n % (1 << shift) == 0))
            return true;
    return false;
}

std::vector<std::int64_t> FrameLengthProbe::spanning_steps(double& chains_tried) {
    const auto size = std::int64_t(window_.size());
    const std::int64_t max_step = (size - 1) / (kMinChain - 1);
    std::vector<std::int64_t> usual;
    // The likeliest first, should the budget run out: 2N, N/2, 4N, N/4, ...
    for (int shift = 1; shift <= 6; ++shift) {
        for (const std::int64_t k : {std::int64_t(bins_) << shift, std::int64_t(bins_) >> shift})
            if (k >= 1 && k + 1 <= max_step && is_usual(k + 1)) usual.push_back(k + 1);
    }
    chains_tried = double(marks_.size()) * double(usual.size());
    if (double(sync_bytes_) > kSparse * double(size)) return usual;

    // Any other spacing, from the data: each mark in the first quarter paired
    // with the later ones, a pair followed when marks stand at two and three
    // times its spacing too, and kept when its chain spans the window.
    std::unordered_set<std::int64_t> seen(usual.begin(), usual.end());
    std::vector<std::int64_t> found;
    const auto first_quarter = std::lower_bound(marks_.begin(), marks_.end(), size / 4);
    const auto anchors = std::int64_t(first_quarter - marks_.begin());
    // Many marks would make this quadratic: beyond the budget, every n-th anchor.
    const std::int64_t stride =
        std::max<std::int64_t>(1, 2 * anchors * std::int64_t(marks_.size()) / kBudget);
    for (std::int64_t a = 0; a < anchors && budget_ > 0; a += stride) {
        const std::int64_t from = marks_[size_t(a)];
        for (size_t t = size_t(a) + 1; t < marks_.size(); ++t) {
            const std::int64_t step = marks_[t] - from;
            if (from + 3 * step >= size) break;
            ++chains_tried;
            --budget_;
            if (step < 2 || seen.count(step) || !is_mark(from + 2 * step) ||
                !is_mark(from + 3 * step))
                continue;
            if (!counts(walk(from, step, false), kMinChain)) continue;
            // A sync byte inside a run of 127s is no mark: when every other
            // frame starts so, the marks chain at twice the spacing.
            for (const std::int64_t s : {step, step % 2 == 0 ? step / 2 : std::int64_t(0)})
                if (s >= 2 && seen.insert(s).second) found.push_back(s);
        }
    }
    std::sort(found.begin(), found.end());
    if (found.size() > kMaxCandidates) found.resize(kMaxCandidates);
    usual.insert(usual.end(), found.begin(), found.end());
    return usual;
}

void FrameLengthProbe::analyse() {
    marks_.clear();
    sync_bytes_ = 0;
    for (std::size_t at = 0; at < window_.size(); ++at) {
        if (window_[at] != FRAME_SYNC) continue;
        ++sync_bytes_;
        if (is_mark(std::int64_t(at))) marks_.push_back(std::uint32_t(at));
    }
    if (int(marks_.size()) < kMinChain) return;

    // The viewer's own length first, on the least evidence (one step tried
    // from each mark): it is never wrongly called a mismatch, whatever else
    // the data repeats.
    budget_ = 2 * kBudget;
    if (chains_at(std::int64_t(bins_) + 1, not_by_chance(double(marks_.size()))).count > 0) {
        found_ = bins_;
        return;
    }
    // Another length only from a window of sixteen frames or more (or a full
    // one): in fewer, a chain of 127s inside one long frame (runs at a
    // regular spacing) could span most of it.
    if (window_.size() < std::min(16 * (std::size_t(bins_) + 1), capacity_)) return;
    budget_ = kBudget;
    double chains_tried = 0;
    const std::vector<std::int64_t> steps = spanning_steps(chains_tried);
    const int min_length = not_by_chance(chains_tried);
    budget_ = kBudget;  // as much again for the chains
    // Of the steps whose chains span nearly as far as the farthest: the
    // smallest usual one (a multiple of the spacing spans as far as the
    // spacing), else the one with the fewest such chains, then the smallest.
    // Sync bytes make one chain (a steady carrier or band one or two more),
    // while runs of 127 that move from frame to frame make one along each of
    // their edges, and a multiple of the spacing splits the syncs into several.
    std::vector<std::pair<std::int64_t, Chains>> spanning;
    std::int64_t farthest = 0;
    for (const std::int64_t step : steps) {
        // The usual steps come first; the rest may go unseen rather than
        // hold the interface thread.
        if (budget_ <= 0) break;
        const Chains chains = chains_at(step, min_length);
        if (chains.count == 0) continue;
        spanning.emplace_back(step, chains);
        farthest = std::max(farthest, chains.farthest);
    }
    std::int64_t chosen = 0;
    auto best = std::make_tuple(true, std::numeric_limits<int>::max(), std::int64_t(0));
    for (const auto& [step, chains] : spanning) {
        if (chains.farthest * 10 < farthest * 9) continue;
        const bool usual = is_usual(step);
        const auto rank = std::make_tuple(!usual, usual ? 0 : chains.count, step);
        if (chosen == 0 || rank < best) {
            chosen = step;
            best = rank;
        }
    }
    // No spacing holds: bytes between frames, or too few frames seen. The
    // last verdict stands.
    if (chosen > 0) found_ = int(chosen - 1);
}
