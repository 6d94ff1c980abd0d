/*
 * Test recorders that swap the message-box handler of the App() context for their own and put back
 * the handler they found when they go, so nested recorders must end in reverse order of creation.
 * The handler MessageBoxes installs keeps each text, runs onBox, then answers from answers; once
 * that is empty it agrees when answer is NoButton and gives answer otherwise. FailUnexpected sets
 * the static handler that contexts made later start with, and ShownMessageBoxes clears the handler
 * while it lives.
 */
#include "MessageBoxes.h"

#include "AppContext.h"

#include <QTest>
#include <gtest/gtest.h>

namespace ViewerTest {

MessageBoxes::MessageBoxes(QMessageBox::StandardButton first)
    : answer(first), m_context(App()), m_before(m_context.messageBoxHandler)
{
    m_context.messageBoxHandler = [this](const QString& text, QMessageBox::StandardButtons buttons) {
        texts.append(text);
        if (onBox)
            onBox(text);
        // Queued answers come first: with {No, Cancel}, the third box gets Yes if it offers Yes,
        // else Ok.
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (answer == QMessageBox::NoButton)
            return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        return answer;
    };
}

MessageBoxes::MessageBoxes(QList<QMessageBox::StandardButton> inTurn) : MessageBoxes(QMessageBox::NoButton)
{
    answers = std::move(inTurn);
}

MessageBoxes::~MessageBoxes()
{
    m_context.messageBoxHandler = m_before;
}

void MessageBoxes::FailUnexpected(Framework framework)
{
    AppContext::initialMessageBoxHandler = [framework](const QString& text, QMessageBox::StandardButtons buttons) {
        const QString failure = QStringLiteral("unexpected message box: ") + text;
        if (framework == Framework::GoogleTest)
            ADD_FAILURE() << failure.toStdString();
        else
            QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
        // A Yes|No box gets No, and an Ok|Cancel box gets Cancel.
        for (const QMessageBox::StandardButton escape : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
            if (buttons.testFlag(escape))
                return escape;
        }
        return QMessageBox::NoButton;
    };
}

ShownMessageBoxes::ShownMessageBoxes() : m_context(App()), m_before(m_context.messageBoxHandler)
{
    m_context.messageBoxHandler = nullptr;
}

ShownMessageBoxes::~ShownMessageBoxes()
{
    m_context.messageBoxHandler = m_before;
}

} // namespace ViewerTest
