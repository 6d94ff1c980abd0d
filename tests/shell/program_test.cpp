// The program itself, started as a user starts it: it reads its message file and command
// line, logs on to the stand-in server with a stored connection and pushes its settings; where
// no display can be opened it says so on the terminal.
#include "ConnectionStore.h"
#include "KlvServerFixture.h"
#include "MainModul.h"
#include "UserSettings.h"
#include "ViewerSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + u"/KLVViewer"_s;
}

// Starts the program offscreen with the test's redirected settings.
void start(QProcess& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.start(programPath(), arguments);
}

void stop(QProcess& program)
{
    program.kill();
    program.waitForFinished(10000);
}

bool received(const KlvServer& server, const QString& start)
{
    const QStringList lines = server.receivedLines();
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
}

} // namespace

class Program : public KlvServerFixture
{
};

TEST_F(Program, LogsOnWithAStoredConnectionAndPushesItsSettings)
{
    if (!QFileInfo::exists(programPath()))
        GTEST_SKIP() << "KLVViewer is not built";
    klvutils::ConnectionStore store(u"KLVViewer"_s);
    ASSERT_TRUE(store.write(u"My Conn"_s, u"127.0.0.1"_s, port(), u"100"_s, true, u"admin"_s));

    // Qt's own switches are not taken from the command line: "-platform" here is the
    // argument of "-e", which starts without showing the main window.
    QProcess program;
    start(program,
          {u"-l"_s, u"de"_s, u"-c"_s, u"My Conn"_s, u"-p"_s, u"secret"_s, u"-f"_s, u"3"_s, u"-e"_s, u"-platform"_s});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The session flag is the last thing the start-up sends before the first query window.
    for (int i = 0; i < 600 && !received(server(), u"SET|0|TESTFLAG|3|1"_s); ++i) {
        if (program.waitForFinished(100))
            break;
    }
    const QStringList lines = server().receivedLines();
    stop(program);
    ASSERT_TRUE(received(server(), u"SET|0|TESTFLAG|3|1"_s))
        << lines.join(u'\n').toStdString() << program.readAllStandardError().toStdString();
    EXPECT_TRUE(received(server(), u"CHM|0|100"_s));
    EXPECT_TRUE(received(server(), u"LGN|0|secret||"_s));
    EXPECT_TRUE(received(server(), u"SET|0|CHARSET|UTF-8"_s));
}

// Started without a window, the program is ended by SIGTERM or SIGINT as by closing it: it ends
// its session with the server and saves its settings, and exits normally. What else the
// settings file holds (a comment, a section of the user's own with a value in Windows-1252)
// stays as it was.
TEST_F(Program, EndsOnSigtermOrSigintAsWhenItIsClosed)
{
    if (!QFileInfo::exists(programPath()))
        GTEST_SKIP() << "KLVViewer is not built";
    const QString settingsFile = UserSettings::FileName(u"KLVViewer"_s);
    const QByteArray usersOwn = "; meine Notizen\r\n[Mine]\r\nNote=Gr\xF6\xDF"
                                "e M\xFCller\r\n";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // The stored connection lives in the settings file, which is new for each start.
        {
            QDir().mkpath(QFileInfo(settingsFile).absolutePath());
            QFile file(settingsFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(usersOwn);
        }
        klvutils::ConnectionStore store(u"KLVViewer"_s);
        ASSERT_TRUE(store.write(u"My Conn"_s, u"127.0.0.1"_s, port(), u"100"_s, true, u"admin"_s));
        server().clearReceived();
        QProcess program;
        start(program, {u"-c"_s, u"My Conn"_s, u"-p"_s, u"secret"_s, u"-f"_s, u"3"_s, u"-e"_s, u"1"_s});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The session flag is the last thing the start-up sends before the first query window.
        for (int i = 0; i < 600 && !received(server(), u"SET|0|TESTFLAG|3|1"_s); ++i) {
            if (program.waitForFinished(100))
                break;
        }
        ASSERT_TRUE(received(server(), u"SET|0|TESTFLAG|3|1"_s)) << program.readAllStandardError().toStdString();
        // The start is through once the program has nothing more to ask the server.
        for (qsizetype seen = -1; seen != server().receivedLines().size();) {
            seen = server().receivedLines().size();
            program.waitForFinished(1000);
        }
        ASSERT_EQ(::kill(pid_t(program.processId()), signal), 0);
        const bool ended = program.waitForFinished(30000);
        if (!ended)
            stop(program);
        ASSERT_TRUE(ended);
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(received(server(), u"END"_s)) << server().receivedLines().join(u'\n').toStdString();
        QFile written(settingsFile);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << settingsFile.toStdString();
        const QByteArray saved = written.readAll();
        EXPECT_TRUE(saved.contains("SaveWindowState=")) << settingsFile.toStdString();
        EXPECT_TRUE(saved.startsWith(usersOwn)) << saved.toStdString();
    }
}

// Where no display can be opened the program says so in one line and ends with an error code,
// not with Qt's platform messages and a core dump; asked for its usage, it prints it there.
TEST(ProgramWithoutDisplay, SaysSoInOneLineAndAnUsageRequestGetsTheUsageThere)
{
    if (!QFileInfo::exists(programPath()))
        GTEST_SKIP() << "KLVViewer is not built";
    ASSERT_TRUE(ViewerTest::loadEnglishTexts());
    const QString line = MainModul::FormatMessage(1825, QString(), u"KLVViewer"_s, QString(), QString());
    const auto run = [](const QStringList& arguments, const QString& display = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char16_t* name : {u"QT_QPA_PLATFORM", u"DISPLAY", u"WAYLAND_DISPLAY"})
            env.remove(QString::fromUtf16(name));
        if (!display.isEmpty())
            env.insert(u"DISPLAY"_s, display);
        // English, whatever the machine speaks.
        env.insert(u"LC_ALL"_s, u"C"_s);
        env.insert(u"LANG"_s, u"C"_s);
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->start(programPath(), arguments);
        program->waitForFinished(30000);
        return program;
    };

    for (const QStringList& arguments : {QStringList(), QStringList{u"-h"_s}, QStringList{u"-x"_s}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const std::unique_ptr<QProcess> program = run(arguments);
        ASSERT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), arguments.value(0) == u"-x" ? 2 : 1);
        const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
        // The one line is the last word; nothing of Qt's platform before it.
        EXPECT_TRUE(errors.endsWith(line + u'\n')) << errors.toStdString();
        EXPECT_FALSE(errors.contains(u"platform"_s)) << errors.toStdString();
        const QString output = QString::fromLocal8Bit(program->readAllStandardOutput());
        const QString usage = MainModul::FormatMessage(48, QString(), u"KLVViewer"_s);
        if (arguments.value(0) == u"-h") {
            EXPECT_TRUE(output.startsWith(usage + u'\n')) << output.toStdString();
            EXPECT_TRUE(output.contains(MainModul::GetMessageTextByNr(741))) << output.toStdString();
        } else if (arguments.value(0) == u"-x") {
            // A wrong word: the usage and what was wrong, on standard error.
            EXPECT_TRUE(errors.startsWith(usage + u'\n')) << errors.toStdString();
        } else {
            EXPECT_TRUE(output.isEmpty()) << output.toStdString();
            EXPECT_EQ(errors, line + u'\n');
        }
    }

    // A display named that cannot be opened ends the same way, naming it.
    const std::unique_ptr<QProcess> program = run({}, u":4711"_s);
    ASSERT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(program->readAllStandardError()),
              MainModul::FormatMessage(1825, QString(), u"KLVViewer"_s, u":4711"_s, QString()) + u'\n');
}
