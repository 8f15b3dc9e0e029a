// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/image_metadata.h"

#include <QDateTime>
#include <QTimeZone>

#include "common/number_text.h"

// Builds the ordered name and value texts for an exported picture from the viewer parameters and
// the row times of its history. image_texts scans the rows for the times, formats them through
// iso_utc, and ends the list with one text that repeats the others. The time is read as UTC
// whatever the local zone, which is what makes the literal Z in the pattern true.
QString iso_utc(std::int64_t time_ms) {
    return QDateTime::fromMSecsSinceEpoch(time_ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

ImageTexts image_texts(const ViewerParameters& p, const WaterfallBuffer& history,
                       double centre_frequency_hz) {
    std::int64_t newest = WaterfallBuffer::no_time;
    std::int64_t oldest = WaterfallBuffer::no_time;
    // Rows run from newest to oldest, so the first timed row gives newest and the last one gives
    // oldest. Times of none, 300, 200, none yield 300 and 200; a single timed row yields the same
    // time twice.
    for (int r = 0; r < history.depth(); ++r) {
        const std::int64_t t = history.row_time(r);
        if (t == WaterfallBuffer::no_time) continue;
        if (newest == WaterfallBuffer::no_time) newest = t;
        oldest = t;
    }
    const auto time_text = [](std::int64_t t) {
        return t == WaterfallBuffer::no_time ? QStringLiteral("none") : iso_utc(t);
    };
    ImageTexts texts{
        {QStringLiteral("Newest row time"), time_text(newest)},
        {QStringLiteral("Oldest row time"), time_text(oldest)},
        {QStringLiteral("Spectrum length"), QString::number(p.waterfall_fbins)},
        {QStringLiteral("Spectrum depth"), QString::number(p.waterfall_depth)},
        {QStringLiteral("Sampling period"), QString::number(p.sampling_period) + " ms"},
        {QStringLiteral("Amplitude minimum"), p.amp_min.text() + " dB"},
        {QStringLiteral("Amplitude maximum"), p.amp_max.text() + " dB"},
        {QStringLiteral("Frequency offset"), p.freq_offset.text() + " kHz"},
    };
    // Zero means no known frequency. This comes before the description is built, so the line
    // appears in both places or in neither.
    if (centre_frequency_hz != 0)
        texts.append({QStringLiteral("Centre frequency"), real_qtext(centre_frequency_hz) + " Hz"});
    QString description;
    for (const auto& [key, value] : texts) description += key + ": " + value + '\n';
    texts.append({QStringLiteral("Description"), description.trimmed()});
    return texts;
}
