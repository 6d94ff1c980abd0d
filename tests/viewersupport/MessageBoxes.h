#pragma once

#include <QMessageBox>
#include <QStringList>

#include <functional>

class AppContext;

namespace ViewerTest {

// Records every message box of the program (of the context in App() when it is made)
// instead of showing it, and answers it with answer (OK unless a test says otherwise, also as
// it goes). Given a list, it answers the boxes in turn with its buttons and, once they are used
// up, agrees (Yes or OK, whichever the box offers). What answered the boxes before comes back
// when the recorder goes.
class MessageBoxes
{
public:
    explicit MessageBoxes(QMessageBox::StandardButton first = QMessageBox::Ok);
    explicit MessageBoxes(QList<QMessageBox::StandardButton> inTurn);
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    // NoButton: agree.
    QMessageBox::StandardButton answer;
    QList<QMessageBox::StandardButton> answers;
    QStringList texts;
    // Runs for each box before it is answered (a test may change answer there).
    std::function<void(const QString&)> onBox;

    // A box that no recorder expects fails the running test of this framework at once, naming
    // the box's text, and is answered as Escape would (Cancel, No or OK, whichever it offers
    // first), so that the test ends with that failure instead of waiting for ever on a box
    // nobody closes. Set for every context made after the call: the test mains call it.
    enum class Framework { QtTest, GoogleTest };
    static void FailUnexpected(Framework framework);

private:
    AppContext& m_context;
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> m_before;
};

// Lets the program's message boxes show for real while it lives (a test that looks at the box
// itself), in the context in App() when it is made.
class ShownMessageBoxes
{
public:
    ShownMessageBoxes();
    ~ShownMessageBoxes();
    ShownMessageBoxes(const ShownMessageBoxes&) = delete;
    ShownMessageBoxes& operator=(const ShownMessageBoxes&) = delete;

private:
    AppContext& m_context;
    std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons)> m_before;
};

} // namespace ViewerTest
