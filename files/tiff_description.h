// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <optional>

// Qt's TIFF writer keeps no text at all, so the description of an exported
// TIFF picture is added to the encoded file here: its first image directory
// gets an ImageDescription tag (270), replacing one it had. The directory is
// written anew at the end of the file with the text before it; every byte
// of the image data stays where it was, so the pixels are the same.

// The TIFF file with the tag; nothing when tiff is not a TIFF file whose
// first directory can be read.
std::optional<QByteArray> tiff_with_description(const QByteArray& tiff, const QByteArray& text);

// The ImageDescription of the first directory, without its closing NUL;
// nothing when the file has none or is not a readable TIFF file.
std::optional<QByteArray> tiff_description(const QByteArray& tiff);
