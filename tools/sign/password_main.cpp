// velmaro-password: puts the update password into the system keychain, where the programs read it.
//   velmaro-password set [USER]    reads the password from the standard input (not echoed on a
//                                  terminal) and stores it for USER (default: [update] user of
//                                  "Settings.ini" beside this program)
//   velmaro-password check [USER]  says where the programs would take the password from
// The password is never taken from the command line and never printed.

#include "common/Settings.h"
#include "common/platform/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using namespace Qt::StringLiterals;
using namespace velmaro::common;

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

// Turns the terminal's echo off for its lifetime, when the input is a terminal.
class NoEcho
{
public:
    NoEcho()
    {
#ifdef Q_OS_WIN
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        m_active =
            GetConsoleMode(m_handle, &m_mode) != 0
            && SetConsoleMode(m_handle, m_mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
#else
        if (isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &m_mode) == 0) {
            termios quiet = m_mode;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~NoEcho()
    {
        if (m_active) {
#ifdef Q_OS_WIN
            SetConsoleMode(m_handle, m_mode);
#else
            tcsetattr(STDIN_FILENO, TCSANOW, &m_mode);
#endif
            std::fputc('\n', stderr);
        }
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

    bool isTerminal() const
    {
        return m_active;
    }

private:
    bool m_active = false;
#ifdef Q_OS_WIN
    HANDLE m_handle = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
};

QString userFrom(const QStringList& args)
{
    if (args.size() >= 2) {
        return args[1];
    }
    return Settings::load(QCoreApplication::applicationDirPath()).updateUser();
}

int set(const QString& user)
{
    if (user.isEmpty()) {
        print(stderr, u"velmaro-password: no user name (anonymous login needs no password)"_s);
        return 2;
    }
    std::string line;
    {
        NoEcho noEcho;
        if (noEcho.isTerminal()) {
            std::fputs("Password: ", stderr);
        }
        std::getline(std::cin, line);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const QString password = QString::fromStdString(line);
    line.assign(line.size(), '\0');
    if (!storeUpdatePassword(user, password)) {
        print(stderr, u"velmaro-password: the system keychain is not available or refused"_s);
        return 1;
    }
    print(stdout, u"stored for "_s + user);
    return 0;
}

int check(const QString& user)
{
    if (qEnvironmentVariableIsSet(kUpdatePasswordVariable)) {
        print(stdout,
              u"from the environment variable "_s + QString::fromLatin1(kUpdatePasswordVariable));
        return 0;
    }
    if (user.isEmpty()) {
        print(stdout, u"none: anonymous login"_s);
        return 0;
    }
    const bool stored = !readUpdatePassword(user).isEmpty();
    print(stdout, stored ? u"from the system keychain for "_s + user
                         : u"none for "_s + user + u": anonymous login"_s);
    return stored ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Messages go out as UTF-8; the console shows them as such (Windows: its code page is set).
    velmaro::common::platform::useUtf8Console();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (!args.isEmpty() && args.size() <= 2 && args[0] == u"set"_s) {
        return set(userFrom(args));
    }
    if (!args.isEmpty() && args.size() <= 2 && args[0] == u"check"_s) {
        return check(userFrom(args));
    }
    print(stderr, u"usage: velmaro-password set [USER]\n       velmaro-password check [USER]"_s);
    return 2;
}
