// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/open_for_reading.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

// Opens by descriptor on Unix and checks that same descriptor with fstat, so the file tested is
// the one later read, even if the path is replaced meanwhile. Elsewhere only a folder is refused
// before the plain open. Each failure goes through refuse, which fills error when given and
// returns false.
bool open_for_reading(QFile& file, QString* error) {
    const auto refuse = [&](const QString& why) {
        if (error) *error = QStringLiteral("Cannot open \"%1\": %2").arg(file.fileName(), why);
        return false;
    };
#ifdef Q_OS_UNIX
    // Without waiting: a pipe opens at once here, and is then refused.
    const int fd =
        ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    // Zeroed so that S_ISDIR below reads a defined mode when fstat itself fails.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                                          : QStringLiteral("it is not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle hands fd to file, which closes it from then on.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
#else
    if (QFileInfo(file.fileName()).isDir()) return refuse(QStringLiteral("it is a folder"));
    return file.open(QIODevice::ReadOnly) || refuse(file.errorString());
#endif
}
