// The window tests' message boxes: a box that no test expects fails the running test at once,
// naming the box, instead of waiting for a click that never comes.
#include "MainModul.h"
#include "MessageBoxes.h"
#include "ViewerTestMain.h"

#include <QProcess>

using namespace Qt::StringLiterals;

class MessageBoxesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anUnexpectedBoxFailsTheTestAndIsAnswered()
    {
        if (qEnvironmentVariableIsSet("KLV_UNEXPECTED_BOX")) {
            // The test that meets the box: it goes on (the box was answered as Escape would).
            const QMessageBox::StandardButton answer =
                MainModul::ShowMessageBox(u"Nobody expects this box"_s, QMessageBox::Yes | QMessageBox::No);
            qInfo("answered %s", answer == QMessageBox::No ? "No" : "otherwise");
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KLV_UNEXPECTED_BOX"_s, u"1"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
        // Bounded generously: a box nobody answers would hold the child for ever.
        const bool ended = child.waitForFinished(60000);
        if (!ended)
            child.kill();
        QVERIFY(ended);
        const QString output = QString::fromLocal8Bit(child.readAll());
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(output.contains(u"unexpected message box: Nobody expects this box"_s), qPrintable(output));
        QVERIFY2(output.contains(u"answered No"_s), qPrintable(output));
    }

    void aRecorderAndRealBoxesTakeThePlaceOfTheFailure()
    {
        {
            ViewerTest::MessageBoxes boxes(QMessageBox::Yes);
            QCOMPARE(MainModul::ShowMessageBox(u"expected"_s, QMessageBox::Yes | QMessageBox::No), QMessageBox::Yes);
            QCOMPARE(boxes.texts, QStringList{u"expected"_s});
            ViewerTest::ShownMessageBoxes shown;
            QVERIFY(!App().messageBoxHandler);
        }
        // Once they are gone, an unexpected box fails the test again.
        QVERIFY(App().messageBoxHandler);
    }
};

VIEWER_TEST_MAIN(MessageBoxesTest)

#include "messageboxes_qtest.moc"
