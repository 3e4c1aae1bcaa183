#pragma once

#include "tests/support/folders/FakeClock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <filesystem>

namespace velmaro::test_support {

// A temporary installation: a program folder, a work folder (standing in for "c:\temp") and a
// folder for a local update server's files, all under one QTemporaryDir that is removed with the
// object. The constructor writes "Settings.ini" in the program folder with [paths] work set to the
// work folder, so nothing a test runs touches the real work folder. Names are relative to their
// folder and may contain "/" for subfolders.
class TestProgramFolder
{
public:
    TestProgramFolder();

    // False when the temporary folders could not be made.
    bool isValid() const;

    QString root() const;
    QString programFolder() const; // no trailing separator
    QString workFolder() const;
    QString serverRoot() const;

    QString path(const QString& name) const;     // in the program folder
    QString workPath(const QString& name) const; // in the work folder
    QString serverPath(const QString& name) const;
    std::filesystem::path fsPath(const QString& name) const;
    std::filesystem::path fsWorkPath(const QString& name) const;

    // Writes `bytes` as the whole file, creating missing subfolders; false on failure.
    bool write(const QString& name, const QByteArray& bytes) const;
    bool writeWork(const QString& name, const QByteArray& bytes) const;
    bool writeServer(const QString& name, const QByteArray& bytes) const;
    // The whole file, or an empty array when it cannot be read.
    QByteArray read(const QString& name) const;
    QByteArray readWork(const QString& name) const;
    // True when a file (not a folder) of that name exists, also an empty one.
    bool exists(const QString& name) const;
    bool existsWork(const QString& name) const;
    // Makes a folder (with its parents) in the program folder; false on failure.
    bool makeFolder(const QString& name) const;
    // Copies `sourceFile` (keeping its permissions) into the program folder as `name`.
    bool copyIn(const QString& sourceFile, const QString& name) const;
    // The names of the files and folders directly in the program folder, sorted.
    QStringList entries() const;
    QStringList workEntries() const;

    // "Settings.ini" of the program folder, and one key of it ("group/key") set through QSettings.
    QString settingsFile() const;
    void setSetting(const QString& key, const QVariant& value) const;

    // A clock for the code under test; it moves only when the test moves it.
    FakeClock& clock() { return m_clock; }

private:
    QTemporaryDir m_dir;
    FakeClock m_clock;
};

} // namespace velmaro::test_support
