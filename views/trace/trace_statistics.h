// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Per-bin statistics of the rows seen since the last reset, for the spectrum
// trace: max hold, min hold and an exponential average. Each row costs O(N)
// and allocates nothing; memory is taken only by reset() or a change of N.
//
// NaN cells are not counted: a bin that has held no value yet reads NaN in
// all three. The holds take infinities like any level; the average counts
// only finite levels, since one infinite level would keep it infinite (or
// NaN) for good.
class TraceStatistics {
  public:
    static constexpr double default_time_constant = 10.0;

    explicit TraceStatistics(int bins = 0);

    // Forgets every row seen; the three traces read NaN.
    void reset(int bins);
    // A row of another length than bins() resets to its length first.
    void add_row(std::span<const double> row);

    // Time constant of the average, in rows (at least 1): a row's weight is
    // 1 - exp(-1 / tau). Takes effect from the next row; the average so far stays.
    void set_time_constant(double rows);
    double time_constant() const { return tau_; }

    int bins() const { return int(max_.size()); }
    std::uint64_t rows_seen() const { return rows_; }
    std::span<const double> max_hold() const { return max_; }
    std::span<const double> min_hold() const { return min_; }
    std::span<const double> average() const { return avg_; }

  private:
    std::vector<double> max_;
    std::vector<double> min_;
    std::vector<double> avg_;
    double tau_ = default_time_constant;
    double weight_ = 0;
    std::uint64_t rows_ = 0;
};
