/*
 * Hands the panes the main window's session, held weakly by the application, and switches the
 * window's current table.
 */
#include "QueryContext.h"

#include "KLV.h"
#include "MainModul.h"

QSharedPointer<KLV> QueryContext::session()
{
    // Null once the main window's session has gone, so each caller checks the result before using
    // it.
    return App().MainSession.toStrongRef();
}

void QueryContext::showTable(const QString& name, const QString& id, bool hasTable)
{
    aktTableName = name;
    aktTableID = id;
    aktTableHasTable = hasTable;
    // A table chosen this way drops the saved query that was shown.
    aktQueryName.clear();
}
