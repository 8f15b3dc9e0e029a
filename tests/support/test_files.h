// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whole files in and out, for the tests' fixtures and checks.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// Writes bytes as the whole file; fails the test function when it cannot.
inline void put_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The whole file; "<unreadable>" when it cannot be read, so a comparison
// tells a missing file from an empty one.
inline QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The whole file; empty when it cannot be read (for checks where a file not
// yet made counts as empty).
inline QByteArray file_bytes_or_empty(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
