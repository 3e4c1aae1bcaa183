/*
 * Lays out a throwaway installation with program, work and server folders under one temporary
 * root. Each public file method turns a relative name into a path in one of these folders and
 * hands it to a shared helper, so the variants behave alike. The constructor also writes the first
 * setting, so Settings.ini is there from the start and shows up in entries().
 */
#include "tests/support/folders/TestProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace velmaro::test_support {

using namespace Qt::StringLiterals;

namespace {

// Creates the parent folders first, since QFile makes none. A short write also counts as failure.
bool writeFile(const QString& file, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        return false;
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return out.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    return in.readAll();
}

// QFileInfo follows symbolic links, so a link to a file counts as one and a broken link doesn't.
bool isFile(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() && !info.isDir();
}

// Hidden and system entries are listed too, so a stray file can't go unnoticed. Subfolders appear
// by name without their contents.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Going through UTF-16 lets std::filesystem do the conversion, so names with non-ASCII letters
// don't depend on a local 8-bit encoding.
std::filesystem::path toFsPath(const QString& file)
{
    return std::filesystem::path(file.toStdU16String());
}

} // namespace

TestProgramFolder::TestProgramFolder()
{
    if (m_dir.isValid()) {
        QDir root(m_dir.path());
        root.mkpath(u"program"_s);
        root.mkpath(u"work"_s);
        root.mkpath(u"server"_s);
        // Has to follow the creation of the program folder, because Settings.ini is placed in it.
        setSetting(u"paths/work"_s, workFolder());
    }
}

bool TestProgramFolder::isValid() const
{
    // Checks the folders as well as the root, because the constructor doesn't act on a failed
    // mkpath.
    return m_dir.isValid() && QFileInfo(programFolder()).isDir() && QFileInfo(workFolder()).isDir();
}

QString TestProgramFolder::root() const
{
    return m_dir.path();
}

QString TestProgramFolder::programFolder() const
{
    return m_dir.filePath(u"program"_s);
}

QString TestProgramFolder::workFolder() const
{
    return m_dir.filePath(u"work"_s);
}

QString TestProgramFolder::serverRoot() const
{
    return m_dir.filePath(u"server"_s);
}

QString TestProgramFolder::path(const QString& name) const
{
    // Plain joining keeps even a name with a leading "/" below the program folder, where
    // QDir::filePath would return it as an absolute path.
    return programFolder() + u'/' + name;
}

QString TestProgramFolder::workPath(const QString& name) const
{
    return workFolder() + u'/' + name;
}

QString TestProgramFolder::serverPath(const QString& name) const
{
    return serverRoot() + u'/' + name;
}

std::filesystem::path TestProgramFolder::fsPath(const QString& name) const
{
    return toFsPath(path(name));
}

std::filesystem::path TestProgramFolder::fsWorkPath(const QString& name) const
{
    return toFsPath(workPath(name));
}

bool TestProgramFolder::write(const QString& name, const QByteArray& bytes) const
{
    return writeFile(path(name), bytes);
}

bool TestProgramFolder::writeWork(const QString& name, const QByteArray& bytes) const
{
    return writeFile(workPath(name), bytes);
}

bool TestProgramFolder::writeServer(const QString& name, const QByteArray& bytes) const
{
    return writeFile(serverPath(name), bytes);
}

QByteArray TestProgramFolder::read(const QString& name) const
{
    return readFile(path(name));
}

QByteArray TestProgramFolder::readWork(const QString& name) const
{
    return readFile(workPath(name));
}

bool TestProgramFolder::exists(const QString& name) const
{
    return isFile(path(name));
}

bool TestProgramFolder::existsWork(const QString& name) const
{
    return isFile(workPath(name));
}

bool TestProgramFolder::makeFolder(const QString& name) const
{
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(path(name));
}

bool TestProgramFolder::copyIn(const QString& sourceFile, const QString& name) const
{
    const QString target = path(name);
    // QFile::copy doesn't overwrite, so an older target has to go first. If the copy then fails,
    // the old file is gone too.
    QFile::remove(target);
    return QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(sourceFile, target);
}

QStringList TestProgramFolder::entries() const
{
    return entriesOf(programFolder());
}

QStringList TestProgramFolder::workEntries() const
{
    return entriesOf(workFolder());
}

QString TestProgramFolder::settingsFile() const
{
    return path(u"Settings.ini"_s);
}

void TestProgramFolder::setSetting(const QString& key, const QVariant& value) const
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(key, value);
    // Writes the change to disk at once, so a program or another reader that opens the file next
    // finds the new value.
    settings.sync();
}

} // namespace velmaro::test_support
