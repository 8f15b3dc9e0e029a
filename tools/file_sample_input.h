// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/sample_input.h"

class QSocketNotifier;

// I/Q bytes from a file, or from standard input ("-"). A regular file is read
// as needed and may loop; it is taken as a whole number of samples, so a
// partial sample at its end is never read. A pipe is read without blocking
// and only when bytes are asked for, so a writer faster than the reader is
// held back by the pipe instead of filling memory.
class FileSampleInput : public SampleInput {
    Q_OBJECT
  public:
    // sample_size: bytes of one sample; loop: start again at the end of a regular file.
    FileSampleInput(const QString& path, qint64 sample_size, bool loop, QObject* parent = nullptr);
    ~FileSampleInput() override;

    // Returns an error text, empty on success.
    QString open();

    qint64 read(char* data, qint64 max) override;
    qint64 skip(qint64 count) override;
    bool at_end() const override { return ended_; }
    QString error() const override { return error_; }
    bool is_file() const override { return regular_; }

  private:
    void fail(const QString& what);

    QString path_;
    qint64 sample_size_;
    bool loop_;
    int fd_ = -1;
    bool owns_fd_ = false;
    bool regular_ = false;
    int old_flags_ = -1;  // of standard input, given back at the end
    qint64 end_ = 0;      // usable length of a regular file
    qint64 pos_ = 0;
    bool ended_ = false;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
};
