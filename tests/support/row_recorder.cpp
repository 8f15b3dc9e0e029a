// SPDX-License-Identifier: GPL-3.0-or-later
#include "row_recorder.h"

#include "app/main_window.h"
#include "sequence_frames.h"

// Checks the rows that reception adds: tick() compares the buffer's generation and push count with
// those last seen, then turns the newest row into a frame number or a fault. Qt calls slots in the
// order they were connected, so this object must be built after the program has connected its own
// timer handler. Test source rows move the starting point through resync() and are not recorded.
RowRecorder::RowRecorder(Ui_MainWindow& ui) : ui_(ui) {
    resync();
    // Connected after the controller's own handler, so it runs after each tick.
    connect(&ui.timer_connect, &QTimer::timeout, this, &RowRecorder::tick);
    // Rows of the test source are not frames; only keep count of them.
    connect(&ui.timer_test, &QTimer::timeout, this, &RowRecorder::resync);
}

void RowRecorder::resync() {
    generation_ = ui_.waterfall.generation();
    pushes_ = ui_.waterfall.pushes();
}

void RowRecorder::tick() {
    const WaterfallBuffer& w = ui_.waterfall;
    if (w.generation() != generation_) {  // a new history (new parameters)
        generation_ = w.generation();
        // Counting from 0 lets a row already pushed into the new history be read in this same
        // tick.
        pushes_ = 0;
    }
    if (w.pushes() == pushes_) return;
    if (w.pushes() != pushes_ + 1)
        faults << QStringLiteral("%1 rows in one tick").arg(w.pushes() - pushes_);
    pushes_ = w.pushes();
    const auto frame = sequence_frames::identify(w.row(0));
    if (!frame) {
        faults << QStringLiteral("row %1 is not one whole frame").arg(frames_.size());
    } else {
        if (!frames_.empty() && *frame <= frames_.back())
            faults << QStringLiteral("frame %1 after frame %2").arg(*frame).arg(frames_.back());
        // A repeated or late frame is recorded as well as reported.
        frames_.push_back(*frame);
    }
    // Stored after both lists are updated, as a server thread may be waiting for it.
    rows = int(frames_.size()) + int(faults.size());
}

bool RowRecorder::frames_are(std::uint32_t first, int count) const {
    if (int(frames_.size()) != count) return false;
    for (int i = 0; i < count; ++i)
        if (frames_[size_t(i)] != first + std::uint32_t(i)) return false;
    return true;
}

QString RowRecorder::describe() const {
    QStringList parts;
    for (std::uint32_t f : frames_) parts << QString::number(f);
    return QStringLiteral("frames [%1]; faults [%2]")
        .arg(parts.join(u','), faults.join(QStringLiteral("; ")));
}
