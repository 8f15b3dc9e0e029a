// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>
#include <span>
#include <vector>

// Synthetic spectra for use without a server: a symmetric exponential peak of
// random height, roughened by Gaussian noise and lifted by amp_min.
class TestGenerator {
  public:
    TestGenerator();                             // seeded from the system
    explicit TestGenerator(std::uint32_t seed);  // repeatable rows for tests

    // Fills out (N values) with one row. For odd N the extra middle column
    // holds the peak value; a negative spread (amp_min above amp_max) gives
    // noise of the same size.
    void make_row(std::span<double> out, double amp_min, double amp_max);

    // The shape without noise and lift for a given height factor k.
    static void shape(std::span<double> out, double k);

  private:
    std::mt19937 rng_;
};
