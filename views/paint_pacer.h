#pragma once

// When to repaint a view that is asked to more often than it should paint.
// Requests made before the paint begins are merged into it. A paint starts
// no sooner than one display frame after the previous one started, and no
// sooner than its own cost after the previous one ended, so a view whose
// paint takes P ms leaves at least as much time to the work between paints
// (taking rows in, the X server). Times in milliseconds from any fixed origin.
// PaintScheduler drives it with a clock and a timer; tests with made-up times.
class PaintPacer {
  public:
    explicit PaintPacer(double frame_ms) : frame_ms_(frame_ms) {}

    // A repaint is wanted.
    void request() { pending_ = true; }
    bool pending() const { return pending_; }
    // The earliest time at or after now at which the pending paint may begin.
    double due(double now) const;

    // The paint begins (taking every request so far) and ends; requests in
    // between wait for the next paint.
    void begin(double now);
    void end(double now);

  private:
    double frame_ms_;
    bool pending_ = false;
    bool painted_any_ = false;
    double start_ = 0;
    double last_start_ = 0;
    double last_end_ = 0;
};
