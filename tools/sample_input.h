// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// A source of raw I/Q bytes that never blocks the event loop: read() takes
// only what is there now. Streams (a pipe, a network radio) signal ready()
// when more may have come; a regular file always has its bytes at hand, so
// whoever reads it sets the pace.
class SampleInput : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Copies up to max bytes that are available now. Returns 0 when nothing
    // is there yet (ready() follows) or when the input has ended.
    virtual qint64 read(char* data, qint64 max) = 0;
    // Drops up to count bytes, returns how many it dropped (0 as for read()).
    virtual qint64 skip(qint64 count);
    // No more bytes will come.
    virtual bool at_end() const = 0;
    // Why the input ended early; empty at a normal end.
    virtual QString error() const { return {}; }
    // A regular file: its bytes never have to be waited for.
    virtual bool is_file() const { return false; }

  signals:
    void ready();  // bytes may be available, or the input has ended
};
