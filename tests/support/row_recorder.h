// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

class Ui_MainWindow;

// Watches every reception tick of the program and reads each pushed row back
// as a self-identifying frame (sequence_frames): records the frame numbers
// and every fault (a row that is not one whole frame, two rows in one tick,
// frames out of stream order).
class RowRecorder : public QObject {
    Q_OBJECT
  public:
    explicit RowRecorder(Ui_MainWindow& ui);

    const std::vector<std::uint32_t>& frames() const { return frames_; }
    QStringList faults;
    // Rows seen so far; readable from a server thread that paces itself on it.
    std::atomic<int> rows{0};

    // True when the frames seen are first, first + 1, ... first + count - 1.
    bool frames_are(std::uint32_t first, int count) const;
    QString describe() const;

    // Takes the history as it is now as the point to count new rows from
    // (after rows that are not frames, such as the test source's).
    void resync();

  private:
    void tick();

    Ui_MainWindow& ui_;
    std::uint64_t generation_ = 0;
    std::uint64_t pushes_ = 0;
    std::vector<std::uint32_t> frames_;
};
