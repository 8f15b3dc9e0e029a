// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the CSV waterfall reader. A file it takes must give
// a history of the declared shape within the program's limits; a file it
// refuses must say why. Small loaded histories are written back and read
// again: the writer and the reader must agree on every parameter and cell.

#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/limits.h"
#include "common/number_text.h"
#include "files/csv_waterfall.h"

namespace {
void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// The header's declared D x N, read the simple way: first line with text
// before any "#", cells 2 and 4. Histories near the limit (1 GiB) are valid
// but would only make the fuzzer slow, so those inputs are skipped.
double declared_cells(std::string_view text) {
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r\f\v") == std::string_view::npos) continue;
        double cells[4] = {};
        for (double& cell : cells) {
            const size_t comma = line.find(',');
            cell = read_real(line.substr(0, comma)).value_or(0);
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
        }
        return std::fabs(cells[1]) * std::fabs(cells[3]);
    }
    return 0;
}

// In memory where there is a tmpfs: a save ends with a flush to the disk.
const QString& scratch_file() {
    static const QString path =
        QDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                       : QDir::tempPath())
            .filePath(QStringLiteral("fuzz_csv_reader_%1.csv").arg(getpid()));
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double cells = declared_cells(text);
    if (!(cells <= double(1 << 16))) return 0;

    QString error;
    const auto loaded = parse_csv(text, ViewerParameters{}, &error);
    if (!loaded) {
        check(!error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    const ViewerParameters& p = loaded->params;
    const WaterfallBuffer& h = loaded->history;
    check(limits::history_fits(p.waterfall_depth, p.waterfall_fbins), "a shape beyond the limits");
    check(h.depth() == p.waterfall_depth && h.bins() == p.waterfall_fbins,
          "the history differs from the declared shape");
    check(p.sampling_period >= 1 && p.sampling_period <= limits::max_period_ms,
          "a period beyond the limits");

    if (double(p.waterfall_depth) * p.waterfall_fbins > 4096) return 0;
    QString write_error;
    check(write_csv(scratch_file(), p, h, &write_error), "a loaded history could not be written");
    QString read_error;
    const auto again = read_csv(scratch_file(), ViewerParameters{}, &read_error);
    QFile::remove(scratch_file());
    check(again.has_value(), "a written file was refused");
    const ViewerParameters& q = again->params;
    check(q.waterfall_fbins == p.waterfall_fbins && q.waterfall_depth == p.waterfall_depth &&
              q.sampling_period == p.sampling_period,
          "integer parameters changed in a round trip");
    check(same(q.amp_min, p.amp_min) && same(q.amp_max, p.amp_max) &&
              same(q.freq_offset, p.freq_offset),
          "real parameters changed in a round trip");
    for (int r = 0; r < h.depth(); ++r)
        for (int c = 0; c < h.bins(); ++c)
            check(same(again->history.at(r, c), h.at(r, c)), "a cell changed in a round trip");
    return 0;
}
