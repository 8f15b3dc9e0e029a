// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/csv_waterfall.h"

#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "common/limits.h"
#include "common/number_text.h"
#include "common/open_for_reading.h"
#include "common/safe_save.h"

namespace {
#ifdef Q_OS_WIN
constexpr std::string_view line_end = "\r\n";
#else
constexpr std::string_view line_end = "\n";
#endif

// Bytes gathered before each write to the file.
constexpr size_t write_chunk = size_t{1} << 20;
// Bytes parsed between two progress reports.
constexpr size_t progress_step = size_t{4} << 20;

constexpr int header_pairs = 6;
constexpr int header_cells = 2 * header_pairs;

// Output buffer that goes to the file in large chunks.
class ChunkWriter {
  public:
    // expected: about how many bytes will be written, so a small file does not
    // cost a whole chunk.
    ChunkWriter(SafeSave& file, size_t expected) : file_(file) {
        buf_.resize(std::min(expected, write_chunk) + 4096);
    }

    void text(std::string_view s) {
        if (s.size() > room()) flush();
        if (s.size() > room()) {
            ok_ = ok_ && file_.write(s.data(), qint64(s.size()));
            return;
        }
        std::memcpy(buf_.data() + used_, s.data(), s.size());
        used_ += s.size();
    }
    void real(double v) {
        if (room() < real_text_max) flush();
        used_ = size_t(write_real(buf_.data() + used_, v) - buf_.data());
    }
    void integer(long long v) {
        if (room() < 24) flush();
        used_ = size_t(std::to_chars(buf_.data() + used_, buf_.data() + buf_.size(), v).ptr -
                       buf_.data());
    }
    void comma() {
        if (room() < 1) flush();
        buf_[used_++] = ',';
    }
    // Writes out once a chunk has gathered.
    void maybe_flush() {
        if (used_ >= write_chunk) flush();
    }
    bool finish() {
        flush();
        return ok_;
    }

  private:
    size_t room() const { return buf_.size() - used_; }
    void flush() {
        if (used_ == 0) return;
        ok_ = ok_ && file_.write(buf_.data(), qint64(used_));
        used_ = 0;
    }

    SafeSave& file_;
    std::vector<char> buf_;
    size_t used_ = 0;
    bool ok_ = true;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// One cell as a real; anything that is not a number is NaN.
double cell_value(const char* b, const char* e) {
    while (b < e && is_blank(*b)) ++b;
    while (e > b && is_blank(e[-1])) --e;
    double v = 0;
    const auto res = std::from_chars(b, e, v);
    if (res.ec == std::errc() && res.ptr == e) return v;
    // Rare forms: a leading "+", overflow, names and "None".
    return read_real(std::string_view(b, size_t(e - b))).value_or(WaterfallBuffer::no_value);
}

// Walks the text line by line, dropping comments, spaces and empty lines.
class LineReader {
  public:
    explicit LineReader(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    bool next(const char*& b, const char*& e) {
        while (p_ < end_) {
            const char* nl = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
            const char* le = nl ? nl : end_;
            const char* hash = static_cast<const char*>(std::memchr(p_, '#', size_t(le - p_)));
            b = p_;
            e = hash ? hash : le;
            p_ = nl ? nl + 1 : end_;
            while (b < e && is_blank(*b)) ++b;
            while (e > b && is_blank(e[-1])) --e;
            if (b < e) return true;
        }
        return false;
    }
    size_t consumed() const { return size_t(p_ - begin_); }
    size_t total() const { return size_t(end_ - begin_); }
    bool failed() const { return false; }

  private:
    const char* begin_;
    const char* p_;
    const char* end_;
};

// The lines of a file, read a block at a time: only one block (or one line,
// when a line is longer) is in memory, never the whole file beside the history
// it is loaded into. A line longer than any waterfall file has, and a file
// that changes size while it is read, end the reading as failed.
class FileLines {
  public:
    // A small file needs no block of full size.
    explicit FileLines(QFile& file)
        : file_(file),
          total_(size_t(std::max<qint64>(file.size(), 0))),
          buf_(std::clamp(total_ + 1, size_t{4096}, read_block)) {}

    bool next(const char*& b, const char*& e) {
        while (!lines_.next(b, e))
            if (!refill()) return false;
        return true;
    }
    size_t consumed() const { return done_ + lines_.consumed(); }
    size_t total() const { return total_; }
    bool failed() const { return !why_.isEmpty(); }
    // Why the reading failed, for the user.
    QString why() const { return why_; }

    // Longer than a line of 2^20 cells in the longest real-number text form.
    static constexpr size_t max_line = size_t{64} << 20;

  private:
    // Hands the next run of whole lines to lines_; false at the end or on a failure.
    bool refill() {
        // What lines_ had is done; an unfinished line moves to the front.
        done_ += region_;
        filled_ -= region_;
        std::memmove(buf_.data(), buf_.data() + region_, filled_);
        region_ = 0;
        while (region_ == 0) {
            if (eof_) {
                if (filled_ == 0) return false;
                region_ = filled_;  // the last line may lack its line end
                break;
            }
            if (filled_ == buf_.size()) {
                if (buf_.size() >= max_line) {
                    why_ = QStringLiteral(
                               "a line is longer than %1 MB; this is not a waterfall "
                               "file.")
                               .arg(max_line >> 20);
                    return false;
                }
                buf_.resize(std::min(buf_.size() * 2, max_line));
            }
            const qint64 got = file_.read(buf_.data() + filled_, qint64(buf_.size() - filled_));
            if (got < 0) {
                why_ = file_.errorString();
                return false;
            }
            eof_ = got == 0;
            // A file cut or grown meanwhile would give rows that were never saved.
            if (eof_ && done_ + filled_ != total_) {
                why_ = QStringLiteral("the file changed while it was being read.");
                return false;
            }
            // Whole lines end at the last line end; only the new bytes can hold it.
            for (size_t i = filled_ + size_t(got); i > filled_; --i)
                if (buf_[i - 1] == '\n') {
                    region_ = i;
                    break;
                }
            filled_ += size_t(got);
        }
        lines_ = LineReader(std::string_view(buf_.data(), region_));
        return true;
    }

    static constexpr size_t read_block = size_t{8} << 20;
    QFile& file_;
    size_t total_;
    std::vector<char> buf_;
    size_t filled_ = 0;  // bytes of buf_ read from the file
    size_t region_ = 0;  // bytes of buf_ handed to lines_
    size_t done_ = 0;    // bytes of the file before buf_
    bool eof_ = false;
    QString why_;
    LineReader lines_{std::string_view()};
};

// Parses up to out.size() cells of [b, e) into out, NaN for the cells the line lacks.
void parse_row(const char* b, const char* e, std::vector<double>& out) {
    size_t n = 0;
    const size_t want = out.size();
    while (n < want) {
        const char* comma = static_cast<const char*>(std::memchr(b, ',', size_t(e - b)));
        const char* ce = comma ? comma : e;
        out[n++] = cell_value(b, ce);
        if (!comma) break;
        b = comma + 1;
    }
    std::fill(out.begin() + std::ptrdiff_t(n), out.end(), WaterfallBuffer::no_value);
}

std::optional<LoadedWaterfall> refuse_file(QString* error, const QString& why) {
    if (error) *error = why;
    return std::nullopt;
}

// A header count (cell 2, 4 or 6) cut toward zero, or nullopt when it is not
// a finite number in [1, high].
std::optional<std::int64_t> header_count(double v, std::int64_t high) {
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    if (t < 1 || t > double(high)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}
}  // namespace

bool write_csv(const QString& path, const ViewerParameters& p, const WaterfallBuffer& h,
               QString* error) {
    SafeSave file(path);
    if (!file.open()) {
        if (error) *error = file.error();
        return false;
    }
    const int bins = std::max(p.waterfall_fbins, 0);
    const int depth = std::max(p.waterfall_depth, 0);
    // About ten characters a cell, as the real-number text form usually has.
    ChunkWriter out(file, size_t(bins) * size_t(depth + 1) * 10);

    const std::string reals[] = {p.amp_min.text().toStdString(), p.amp_max.text().toStdString(),
                                 p.freq_offset.text().toStdString()};
    out.text("Spectrum length,");
    out.integer(bins);
    out.text(",Spectrum depth,");
    out.integer(depth);
    out.text(",Sampling period,");
    out.integer(p.sampling_period);
    out.text(",Amplitude minimum,");
    out.text(reals[0]);
    out.text(",Amplitude maximum,");
    out.text(reals[1]);
    out.text(",Frequency offset,");
    out.text(reals[2]);
    for (int c = header_cells; c < bins; ++c) out.text(",None");
    out.text(line_end);

    const int have_cols = std::min(bins, h.bins());
    for (int r = 0; r < depth; ++r) {
        const bool have_row = r < h.depth();
        for (int c = 0; c < bins; ++c) {
            if (c > 0) out.comma();
            out.real(have_row && c < have_cols ? h.at(r, c) : WaterfallBuffer::no_value);
        }
        out.text(line_end);
        out.maybe_flush();
    }
    if (!out.finish() || !file.commit()) {
        if (error) *error = file.error();
        return false;
    }
    return true;
}

namespace {
template <class Lines>
std::optional<LoadedWaterfall> parse_lines(Lines& lines, const ViewerParameters& current,
                                           QString* error, const LoadProgress& progress) {
    // The user's own cancel is no failure: it leaves *error empty.
    if (progress && !progress(0.0)) return refuse_file(error, {});
    const char* b = nullptr;
    const char* e = nullptr;
    if (!lines.next(b, e)) return refuse_file(error, QStringLiteral("The file is empty."));

    std::vector<double> header(header_cells);
    parse_row(b, e, header);
    const auto commas = std::count(b, e, ',');
    if (commas < header_cells - 1)
        return refuse_file(error,
                           QStringLiteral("The header line has %1 cells; a waterfall file has "
                                          "at least twelve.")
                               .arg(commas + 1));
    const auto bins = header_count(header[1], limits::max_bins);
    const auto depth = header_count(header[3], limits::max_depth);
    const auto period = header_count(header[5], limits::max_period_ms);
    if (!bins || !depth || !period)
        return refuse_file(error,
                           QStringLiteral("The spectrum length, spectrum depth and sampling period "
                                          "(header cells 2, 4 and 6) must be positive numbers, "
                                          "at most %1, %2 and %3.")
                               .arg(limits::max_bins)
                               .arg(limits::max_depth)
                               .arg(limits::max_period_ms));
    if (!limits::history_fits(*depth, *bins))
        return refuse_file(error,
                           QStringLiteral("A history of %1 rows of %2 bins is larger than the "
                                          "%3 cells that fit in memory.")
                               .arg(*depth)
                               .arg(*bins)
                               .arg(limits::max_cells));

    std::optional<LoadedWaterfall> made;
    try {
        made.emplace(LoadedWaterfall{current, WaterfallBuffer(int(*depth), int(*bins))});
    } catch (const std::bad_alloc&) {
        return refuse_file(error,
                           QStringLiteral("A history of %1 rows of %2 bins does not fit in the "
                                          "memory left; nothing was loaded.")
                               .arg(*depth)
                               .arg(*bins));
    }
    LoadedWaterfall& loaded = *made;
    ViewerParameters& p = loaded.params;
    p.waterfall_fbins = int(*bins);
    p.waterfall_depth = int(*depth);
    p.sampling_period = int(*period);
    p.amp_min = RealParameter::from_text(header[7]);
    p.amp_max = RealParameter::from_text(header[9]);
    p.freq_offset = RealParameter::from_text(header[11]);
    p.update_freq_scale();

    std::vector<double> row(static_cast<size_t>(*bins));
    int rows = 0;
    size_t next_report = lines.consumed() + progress_step;
    while (rows < p.waterfall_depth && lines.next(b, e)) {
        parse_row(b, e, row);
        loaded.history.set_row(rows++, row);
        if (progress && lines.consumed() >= next_report) {
            next_report = lines.consumed() + progress_step;
            const double fraction =
                lines.total() > 0 ? double(lines.consumed()) / double(lines.total()) : 0.0;
            if (!progress(std::min(fraction, 1.0))) return refuse_file(error, {});
        }
    }
    if (lines.failed()) return refuse_file(error, {});  // read_csv() names the reason
    if (rows == 0) return refuse_file(error, QStringLiteral("The file has no data line."));
    if (progress) progress(1.0);
    return made;
}
}  // namespace

std::optional<LoadedWaterfall> parse_csv(std::string_view text, const ViewerParameters& current,
                                         QString* error, const LoadProgress& progress) {
    LineReader lines(text);
    return parse_lines(lines, current, error, progress);
}

std::optional<LoadedWaterfall> read_csv(const QString& path, const ViewerParameters& current,
                                        QString* error, const LoadProgress& progress) {
    QFile file(path);
    QString why;
    if (!open_for_reading(file, &why)) return refuse_file(error, why);
    FileLines lines(file);
    auto loaded = parse_lines(lines, current, error, progress);
    if (lines.failed() && error)
        *error = QStringLiteral("Cannot read \"%1\": %2").arg(path, lines.why());
    return loaded;
}
