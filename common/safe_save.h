// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class QFile;
class QSaveFile;

// Writes a file so that a failed save leaves the old one as it was: the bytes
// go to a temporary file beside it, which takes the old file's place only when
// every byte is on the disk. In a folder where no temporary file can be made,
// a file that may be overwritten is written in place. A device (/dev/null,
// /dev/full) is written to, never replaced; a pipe or a socket is refused.
//
// QSaveFile alone is not enough: when the disk fills up in the middle of a
// write it can still commit the cut file and report success.
class SafeSave {
  public:
    explicit SafeSave(const QString& path);
    ~SafeSave();
    SafeSave(const SafeSave&) = delete;
    SafeSave& operator=(const SafeSave&) = delete;

    // extra: QIODevice::Text for text written with "\n" line ends.
    bool open(QIODevice::OpenMode extra = {});
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Makes the new contents the file's; false (and the old file kept, where
    // it could be) when any write failed.
    bool commit();

    // Why the save failed, for the user.
    QString error() const { return error_; }

  private:
    void fail(const QString& why);

    QString path_;
    std::unique_ptr<QSaveFile> save_;
    std::unique_ptr<QFile> device_;
    QString error_;
};
