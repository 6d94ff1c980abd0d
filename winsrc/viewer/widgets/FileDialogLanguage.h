#pragma once

#include <QObject>

class QFileDialog;

// Qt's own file dialog shows sizes and dates as the system's locale writes them and gives its
// size, type and date columns room for short English texts only. Installed once, every file
// dialog the program shows (Qt's own, not the desktop's) writes sizes and dates as the default
// locale does, the locale of the program's language, and widens those columns to what they
// show.
class FileDialogLanguage : public QObject
{
    Q_OBJECT

public:
    // Every file dialog shown from now on follows the default locale; once is enough.
    static void Install();

    // The dialog follows the default locale from now on (Install does this when it is shown);
    // a dialog that has a proxy model already is left as it is.
    static void Apply(QFileDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
