// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>

// Self-identifying frames: frame k carries k in its first five bins and a
// pattern of k in the rest, with long runs of the code byte 127 (a sync byte
// value inside the data). A pushed row reads back as frame k only when it is
// that frame whole, correctly aligned and decoded; a torn, shifted or mixed
// frame reads as no frame.
namespace sequence_frames {

// The sync byte and n code bytes of frame k (n >= 8).
QByteArray frame(std::uint32_t k, int n);

// The frame number of a decoded, centred history row, or nullopt.
std::optional<std::uint32_t> identify(std::span<const double> row);

}  // namespace sequence_frames
