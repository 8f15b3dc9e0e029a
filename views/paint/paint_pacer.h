// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When to repaint a view that is asked to more often than it should paint.
// Requests made before the paint begins are merged into it. A paint starts
// no sooner than one display frame after the previous one started, and no
// sooner than its own cost after the previous one ended, so a view whose
// paint takes P ms leaves at least as much time to the work between paints
// (taking rows in, the X server). Times in milliseconds from any fixed origin.
// PaintScheduler drives it with a clock and a timer; tests with made-up times.
//
// A view fed by a timer that takes one row per tick can also say when each
// row arrived. A tick that falls due while a paint runs fires when the paint
// ends, and is lost if by then the next one is due as well; so while rows
// arrive, a paint that might run past the tick after next waits for the next
// row and begins right after it: a paint shorter than two row periods then
// never costs a row. Paints also keep to a third of the time while rows
// arrive. The frame rate drops instead.
class PaintPacer {
  public:
    explicit PaintPacer(double frame_ms) : frame_ms_(frame_ms) {}

    // A repaint is wanted.
    void request() { pending_ = true; }
    // A row was taken at `now` and is to be drawn.
    void row_arrived(double now);
    bool pending() const { return pending_; }
    // The earliest time at or after now at which the pending paint may begin.
    double due(double now) const;

    // The paint begins (taking every request so far) and ends; requests in
    // between wait for the next paint. A paint made in slices between other
    // work ends with the time it held the thread (busy_ms), which is then its
    // cost instead of the time from its beginning to its end.
    void begin(double now);
    void end(double now, double busy_ms = -1);

    // The row period seen lately (0 before two rows).
    double row_period() const { return row_period_; }

  private:
    // Rows are arriving at a steady period: the last one came within a few periods.
    bool rows_arriving(double now) const;

    double frame_ms_;
    bool pending_ = false;
    bool painted_any_ = false;
    double start_ = 0;
    double last_start_ = 0;
    double last_end_ = 0;
    double last_cost_ = 0;
    double cost_ = 0;  // of the last two paints, the larger
    // The last few rows' arrival times, oldest first: their mean spacing is
    // the period, which a late tick (and the early one after it) leaves as it is.
    static constexpr int rows_kept = 8;
    double rows_[rows_kept] = {};
    int row_count_ = 0;
    double last_row_ = 0;
    double row_period_ = 0;
};
