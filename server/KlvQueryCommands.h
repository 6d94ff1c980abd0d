#pragma once

#include "KlvAction.h"

#include <QString>

#include <memory>

class KlvAnswer;
class KlvCommandContext;
class KlvCommandTable;
class KlvConnection;
class KlvMemoryAccount;
class KlvQueryCursor;

// The query commands: "EXQ" (a selection), "RDP" (records by reference), "GNR" (the next
// block of an open answer) and "BRQ" (drop an open answer). The catalogue commands hand their
// lists to sendFirstBlock too, so every list is read the same way.
class KlvQueryCommands
{
public:
    static void addTo(KlvCommandTable& table);

    // Sends the first block of an answer. When records are left, the answer gets a
    // transaction id of its own and stays open for "GNR"; otherwise its lines carry "0". What
    // the answer holds is taken from the connection's open selections for as long as it is
    // kept; without room there, it is refused.
    static void sendFirstBlock(KlvCommandContext& context, std::shared_ptr<KlvQueryCursor> cursor);
    static void sendFirstBlock(KlvConnection& connection, KlvAnswer& answer, std::shared_ptr<KlvQueryCursor> cursor);
    // The refusal of a selection for which the account that is full has no room.
    static void refuseFull(KlvConnection& connection, KlvAnswer& answer, const KlvMemoryAccount* full);
    // A new command on a query supersedes what the query had open.
    static void dropOpenAnswer(KlvCommandContext& context);
    // NAK with one of the sample ERP's own texts, in the session's language.
    static void refuse(KlvCommandContext& context, int number, const QStringList& args);

private:
    // The next block of the cursor, made in pieces as the client reads, its lines headed tid.
    static KlvAction blockAnswer(std::shared_ptr<KlvQueryCursor> cursor, const QString& tid, int maxLineLength);
    static void executeQuery(KlvCommandContext& context);
    static void readByReference(KlvCommandContext& context);
    static void nextBlock(KlvCommandContext& context);
    static void breakRequest(KlvCommandContext& context);
};
