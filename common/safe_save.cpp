// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/safe_save.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>

namespace {
// The system's reason for the last failed call, where Qt has none of its own.
QString reason(const QFileDevice& file, int saved_errno) {
    // Qt's generic "Unknown error" tells the user nothing, so errno is preferred to it.
    const QString qt = file.errorString();
    if (file.error() != QFileDevice::NoError && !qt.isEmpty() &&
        qt != QLatin1String("Unknown error"))
        return qt;
    if (saved_errno != 0) return QString::fromLocal8Bit(std::strerror(saved_errno));
    return QStringLiteral("the file could not be written completely");
}
}  // namespace

// Only stores the path; the disk is not touched before open().
SafeSave::SafeSave(const QString& path) : path_(path) {}

// Not committed: QSaveFile removes its temporary file, the old file stays.
SafeSave::~SafeSave() = default;

// Keeps the first reason, since later failures tend to follow from it. A non-empty error_ also
// makes write() and commit() refuse from here on.
void SafeSave::fail(const QString& why) {
    if (error_.isEmpty()) error_ = why;
    if (save_) save_->cancelWriting();
}

bool SafeSave::open(QIODevice::OpenMode extra) {
#ifdef Q_OS_UNIX
    struct stat st {};
    const QByteArray native = QFile::encodeName(path_);
    // stat follows links, so a link to a device counts as the device. A missing path or a folder
    // goes on to QSaveFile, which creates the one and reports the other.
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        if (!S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode)) {
            error_ = QStringLiteral("%1 is not a regular file").arg(path_);
            return false;
        }
        device_ = std::make_unique<QFile>(path_);
        errno = 0;
        // Unbuffered, so a full device shows up in the write that hits it.
        if (!device_->open(QIODevice::WriteOnly | QIODevice::Unbuffered | extra)) {
            error_ = reason(*device_, errno);
            return false;
        }
        return true;
    }
#endif
    save_ = std::make_unique<QSaveFile>(path_);
    save_->setDirectWriteFallback(true);
    errno = 0;
    if (!save_->open(QIODevice::WriteOnly | extra)) {
        error_ = reason(*save_, errno);
        // Dropped only after its reason is read; write() and commit() then find nothing open.
        save_.reset();
        return false;
    }
    return true;
}

bool SafeSave::write(const char* data, qint64 size) {
    // open() sets up one of the two, never both; before it both are null and the write is refused.
    QFileDevice* file = device_ ? static_cast<QFileDevice*>(device_.get()) : save_.get();
    if (!file || !error_.isEmpty()) return false;
    // Cleared so that reason() cannot report an older, unrelated failure.
    errno = 0;
    if (file->write(data, size) != size) {
        fail(reason(*file, errno));
        return false;
    }
    return true;
}

bool SafeSave::commit() {
    if (!error_.isEmpty()) return false;
    if (device_) {
        errno = 0;
        const bool ok = device_->flush() && device_->error() == QFileDevice::NoError;
        // Taken before close(), which may change errno.
        const int saved = errno;
        device_->close();
        if (!ok) error_ = reason(*device_, saved);
        return ok;
    }
    if (!save_) return false;
    // A write the disk cut short shows only here: flush before committing.
    errno = 0;
    if (!save_->flush() || save_->error() != QFileDevice::NoError) {
        fail(reason(*save_, errno));
        return false;
    }
    errno = 0;
    const bool ok = save_->commit();
    if (!ok) error_ = reason(*save_, errno);
    // Released whether or not the commit worked, so a second commit() returns false.
    save_.reset();
    return ok;
}
