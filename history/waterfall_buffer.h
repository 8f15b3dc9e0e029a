// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// The history: D rows x N columns of levels, row 0 the newest, NaN for a cell
// without a value. Stored as a ring of rows so a push costs O(N), never a move
// of the whole history. Each row also keeps its smallest and largest value so
// views can find the data range in O(D).
//
// Views that keep their own copy (a coloured ring image, a height texture)
// follow the ring through physical rows: logical row r lives in physical row
// (head() + r) % depth(). generation() changes whenever the contents change
// other than by push_row, pushes() counts push_row calls.
//
// Beside each row the buffer keeps the clock time the row was taken (UTC,
// milliseconds since 1970), or no_time for a row that has none: an empty row,
// a row loaded from a file. The time moves with its row and goes with it.
class WaterfallBuffer {
  public:
    static constexpr std::int64_t no_time = std::numeric_limits<std::int64_t>::min();
    // A cell without a value.
    static constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

    WaterfallBuffer() = default;
    // Every cell NaN. Throws std::bad_alloc when the memory cannot be had.
    WaterfallBuffer(int depth, int bins);

    // Empties the history for a new size, every cell NaN. Storage of about
    // the right size is reused, so no second history exists meanwhile;
    // otherwise new storage is taken first, and when that fails
    // (std::bad_alloc) the history is left exactly as it was.
    void reset(int depth, int bins);

    int depth() const { return depth_; }
    int bins() const { return bins_; }
    bool empty() const { return depth_ == 0 || bins_ == 0; }

    // Inserts row (N values; shorter rows are padded with NaN, longer ones cut)
    // as the new row 0, taken at taken_ms; the oldest row is dropped.
    void push_row(std::span<const double> row, std::int64_t taken_ms = no_time);

    // Logical access, row 0 newest.
    double at(int row, int col) const { return data_[offset(physical(row)) + col]; }
    std::span<const double> row(int r) const {
        return {&data_[offset(physical(r))], size_t(bins_)};
    }

    // When logical row r was taken, or no_time.
    std::int64_t row_time(int r) const { return times_[size_t(physical(r))]; }

    // Replaces logical row r (used when a file is loaded); the row has no time
    // unless one is given.
    void set_row(int r, std::span<const double> values, std::int64_t taken_ms = no_time);

    // Smallest and largest finite value of logical row r; NaN when it has none.
    double row_min(int r) const { return row_min_[size_t(physical(r))]; }
    double row_max(int r) const { return row_max_[size_t(physical(r))]; }

    // Smallest and largest finite value of the whole history, O(D).
    // Both are NaN when the history holds no finite value.
    void value_range(double& low, double& high) const;

    // Ring view for incremental consumers.
    int head() const { return head_; }
    int physical(int logical_row) const {
        const int p = head_ + logical_row;
        return p >= depth_ ? p - depth_ : p;
    }
    std::span<const double> physical_row(int p) const { return {&data_[offset(p)], size_t(bins_)}; }
    std::int64_t physical_time(int p) const { return times_[size_t(p)]; }
    std::uint64_t pushes() const { return pushes_; }
    std::uint64_t generation() const { return generation_; }

    // Copies the logical history, newest first, into out (D * N values).
    void copy_to(std::vector<double>& out) const;

  private:
    size_t offset(int physical_row) const { return size_t(physical_row) * size_t(bins_); }
    void update_extremes(int physical_row);
    void set_extremes(int physical_row, const double* values, int count);

    int depth_ = 0;
    int bins_ = 0;
    int head_ = 0;
    std::uint64_t pushes_ = 0;
    std::uint64_t generation_ = 0;
    std::vector<double> data_;
    std::vector<double> row_min_;
    std::vector<double> row_max_;
    std::vector<std::int64_t> times_;
};
