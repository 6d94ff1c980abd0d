/*
 * Serves the query commands: EXQ finds records by a selection string, RDP takes them from a list
 * of references, GNR sends the next block of an open query and BRQ forgets one. EXQ's search runs
 * as timed steps between other connections' turns, and the bytes it holds are charged to the
 * connection's selections account as it grows. Both commands end in a cursor that sendFirstBlock
 * charges and writes as a block answer made piece by piece. A cursor with more to send is kept in
 * the session's queries under a new tid, which GNR continues and BRQ, EXQ or RDP under that tid
 * drops.
 */
#include "KlvQueryCommands.h"

#include "KlvCommandContext.h"
#include "KlvCommandTable.h"
#include "KlvConnection.h"
#include "KlvErpMessage.h"
#include "KlvMessageNumber.h"
#include "KlvQueryEngine.h"
#include "KlvSelectionCursor.h"
#include "KlvServerWorker.h"
#include "KlvSession.h"

using namespace Qt::StringLiterals;

namespace {
// Surrounding space and letter case are ignored; only 1, T, TRUE, YES and JA are true, so an empty
// or missing field is false.
bool flag(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    return t == u"1" || t == u"T" || t == u"TRUE" || t == u"YES" || t == u"JA";
}

// Without a field list a query delivers the fields a query may ask for: the head, and with
// rows selected the table part too.
QList<KlvFieldExpression> defaultColumns(const KlvErpData::Group& group, bool byRows)
{
    QList<KlvFieldExpression> columns;
    for (const KlvErpData::Field& f : group.fields) {
        // A field not marked queryable is never a default column, and a table-part field is one
        // only when rows are selected.
        if (f.queryable && (!f.inTable || byRows))
            columns.append(KlvFieldExpression::parse(f.name));
    }
    return columns;
}

// A selection being found, a step at a time: the engine and the forms it reads criteria in,
// and what it holds, taken from the connection's open selections as it grows.
struct Search
{
    // engine is handed format, which is built first only because it is declared before engine; the
    // charge, declared last, is the first to go and gives its share back.
    Search(const KlvErpData& data, KlvValueFormat::Options options, std::shared_ptr<KlvMemoryAccount> account)
        : format(data, std::move(options)), engine(data, format), charge(std::move(account))
    {}
    KlvValueFormat format;
    KlvQueryEngine engine;
    KlvMemoryAccount::Charge charge;
};
} // namespace

void KlvQueryCommands::addTo(KlvCommandTable& table)
{
    using Access = KlvCommandTable::Access;
    table.add(u"EXQ"_s, Access::LoggedOn, &executeQuery);
    table.add(u"RDP"_s, Access::LoggedOn, &readByReference);
    table.add(u"GNR"_s, Access::LoggedOn, &nextBlock);
    table.add(u"BRQ"_s, Access::Always, &breakRequest);
}

void KlvQueryCommands::refuse(KlvCommandContext& context, int number, const QStringList& args)
{
    // Only an exact E gives E; any other LANG value, or none, gives D.
    const QString lang = context.session().option(u"LANG"_s) == u"E" ? u"E"_s : u"D"_s;
    context.answer().nak(context.server().erp().serverText(number, lang, args), number);
}

void KlvQueryCommands::dropOpenAnswer(KlvCommandContext& context)
{
    // Forgets an open query under the command's tid, so a new one under the same tid replaces it;
    // an unknown tid changes nothing.
    context.session().queries.erase(context.command().tid);
}

KlvAction KlvQueryCommands::blockAnswer(std::shared_ptr<KlvQueryCursor> cursor, const QString& tid, int maxLineLength)
{
    // The block is made as its client reads it: the connection asks for the next piece only
    // while its unsent answers leave room.
    auto writer = std::make_shared<KlvBlockWriter>(tid, maxLineLength);
    cursor->beginBlock(*writer);
    // The cursor and writer live as long as this step; each call lets the cursor write up to the
    // character budget, hands the lines written so far to the connection, and reports whether the
    // block is complete.
    return KlvAction::pieces(tid, [cursor = std::move(cursor), writer](qsizetype chars, QString& lines) {
        const bool done = cursor->writeSome(*writer, chars);
        lines = writer->take();
        return done;
    });
}

void KlvQueryCommands::sendFirstBlock(KlvCommandContext& context, std::shared_ptr<KlvQueryCursor> cursor)
{
    sendFirstBlock(context.connection(), context.answer(), std::move(cursor));
}

void KlvQueryCommands::sendFirstBlock(KlvConnection& connection, KlvAnswer& answer,
                                      std::shared_ptr<KlvQueryCursor> cursor)
{
    const KlvMemoryAccount* full = nullptr;
    // A cursor whose bytes do not fit is refused and never stored, so no open query is left
    // behind.
    if (!cursor->charge(connection.selections(), &full)) {
        refuseFull(connection, answer, full);
        return;
    }
    KlvSession& session = connection.session();
    // Complete in one block: nothing stays open, so the lines say "0".
    QString tid = u"0"_s;
    // Example: with nextQueryTid at 5 the lines carry "5" and the counter moves to 6; a tid is
    // never reused within the session.
    if (!cursor->lastBlock()) {
        tid = QString::number(session.nextQueryTid++);
        session.queries[tid] = cursor;
    }
    answer.append(blockAnswer(std::move(cursor), tid, connection.maxLineLength()));
}

void KlvQueryCommands::refuseFull(KlvConnection& connection, KlvAnswer& answer, const KlvMemoryAccount* full)
{
    // Accounts are told apart by address: only the connection's own is reported as its own, any
    // other as the total for all connections.
    if (full == connection.selections().get()) {
        answer.nak(
            u"Open selections of this connection would hold more than %1 bytes: read one to its end or break it off first"_s
                .arg(full->limit()),
            KlvMessageNumber::SelectionsFull);
    } else {
        answer.nak(u"Open selections of all connections would hold more than %1 bytes"_s.arg(full->limit()),
                   KlvMessageNumber::SelectionsTotalFull);
    }
}

void KlvQueryCommands::executeQuery(KlvCommandContext& context)
{
    dropOpenAnswer(context);
    KlvErpData& data = context.server().erp();
    KlvConnection* connection = &context.connection();
    QString error;
    const std::optional<KlvSelectionString> selection = KlvSelectionString::parse(context.field(0), &error);
    if (!selection) {
        refuse(context, KlvErpMessage::BadSelection, {error});
        return;
    }
    const KlvValueFormat::Options options = KlvValueFormat::Options::fromSession(context.session());
    auto search = std::make_shared<Search>(data, options, connection->selections());
    if (!search->engine.begin(*selection)) {
        context.answer().nak(search->engine.errorText(), search->engine.errorNumber());
        return;
    }
    const KlvErpData::Group group = search->engine.tableGroups(selection->table).first();
    QList<KlvFieldExpression> columns = KlvFieldExpression::parseList(context.field(1));
    if (columns.isEmpty())
        columns = defaultColumns(group, selection->byRows);
    // The row limit (field 2), the offset (field 3) and the metadata flag (field 8) are read with
    // toInt or flag, so an empty field gives 0 or false.
    auto cursor = std::make_shared<KlvSelectionCursor>(u"EXQ"_s, context.field(2).toInt(), data, options,
                                                       KlvQueryEngine::Result(), columns);
    if (!cursor->bind(group, &error)) {
        refuse(context, KlvErpMessage::UnknownField, {error, group.id()});
        return;
    }
    if (flag(context.field(8)))
        cursor->setMetadata(cursor->metadataLines(group));

    // The records are looked for in steps, between the other connections' turns.
    const QString tid = context.command().tid;
    const int offset = context.field(3).toInt();
    const bool countOnly = selection->readNone;
    context.answer().append(
        KlvAction::steps([search, cursor, connection, tid, offset, countOnly](const QDeadlineTimer& deadline) {
            // Each call searches until the deadline; returning false asks for another step, true
            // ends it, with the outcome already passed to runNext.
            const bool done = search->engine.proceed(deadline);
            KlvAnswer answer = connection->newAnswer(tid);
            const KlvMemoryAccount* full = nullptr;
            // The charge follows what the engine holds after every step, so a search that outgrows
            // the account stops at once: its result is dropped and the refusal goes out under the
            // command's tid.
            if (!search->charge.resize(search->engine.heldBytes(), &full)) {
                search->engine.takeResult();
                refuseFull(*connection, answer, full);
                connection->runNext(answer.take());
                return true;
            }
            if (!done)
                return false;
            cursor->setResult(search->engine.takeResult());
            // The search's share is given back before sendFirstBlock charges the cursor for the
            // result, so the same records are not counted twice against the limit.
            search->charge.resize(0);
            cursor->skip(offset);
            cursor->setCountOnly(countOnly);
            sendFirstBlock(*connection, answer, cursor);
            connection->runNext(answer.take());
            return true;
        }));
}

void KlvQueryCommands::readByReference(KlvCommandContext& context)
{
    dropOpenAnswer(context);
    KlvErpData& data = context.server().erp();
    // Empty parts are skipped: "a;;b;" gives two references, and ";" alone gives none and is
    // refused.
    const QStringList refs = context.field(0).split(u';', Qt::SkipEmptyParts);
    if (refs.isEmpty()) {
        refuse(context, KlvErpMessage::EmptyReference, {});
        return;
    }
    const bool byRows = flag(context.field(2));
    KlvQueryEngine::Result result;
    std::optional<KlvErpData::Group> firstGroup;
    for (const QString& text : refs) {
        const std::optional<KlvErpData::Ref> ref = KlvErpData::Ref::parse(text);
        // A reference that parses but is null is reported as empty; one that does not parse, or
        // names no group or record, as not found.
        if (ref && ref->isNull()) {
            refuse(context, KlvErpMessage::EmptyReference, {});
            return;
        }
        const std::optional<KlvErpData::Group> group = ref ? data.group(ref->db, ref->group) : std::nullopt;
        if (!ref || !group || !data.record(*ref)) {
            refuse(context, KlvErpMessage::NoSuchRecord, {text.trimmed()});
            return;
        }
        if (!firstGroup)
            firstGroup = group;
        // Example: with rows selected, a record whose group has a table part of 3 rows gives hits
        // 1 to 3, and one with 0 rows gives none; otherwise each record gives one hit with row 0.
        const int rows = byRows && group->tablePart ? data.rowCount(*ref) : 0;
        if (rows == 0 && !(byRows && group->tablePart))
            result.hits.push_back({*ref, 0});
        for (int r = 1; r <= rows; ++r)
            result.hits.push_back({*ref, r});
    }
    QList<KlvFieldExpression> columns = KlvFieldExpression::parseList(context.field(1));
    // Default columns come from the first reference's group, and the cursor is bound to that group
    // even when later references lie in others.
    if (columns.isEmpty())
        columns = defaultColumns(*firstGroup, byRows);
    const KlvValueFormat::Options options = KlvValueFormat::Options::fromSession(context.session());
    auto cursor = std::make_shared<KlvSelectionCursor>(u"RDP"_s, context.field(3).toInt(), data, options,
                                                       std::move(result), columns);
    QString error;
    if (!cursor->bind(*firstGroup, &error)) {
        refuse(context, KlvErpMessage::UnknownField, {error, firstGroup->id()});
        return;
    }
    if (flag(context.field(4)))
        cursor->setMetadata(cursor->metadataLines(*firstGroup));
    sendFirstBlock(context, cursor);
}

void KlvQueryCommands::nextBlock(KlvCommandContext& context)
{
    KlvSession& session = context.session();
    const QString tid = context.command().tid;
    const auto it = session.queries.find(tid);
    if (it == session.queries.end()) {
        refuse(context, KlvErpMessage::NoOpenQuery, {tid});
        return;
    }
    std::shared_ptr<KlvQueryCursor> cursor = it->second;
    // The open query ends with its last block, while the local copy keeps the cursor alive until
    // that block is written.
    if (cursor->lastBlock())
        session.queries.erase(it);
    context.answer().append(blockAnswer(std::move(cursor), tid, context.connection().maxLineLength()));
}

void KlvQueryCommands::breakRequest(KlvCommandContext& context)
{
    // The rest of the answer is dropped; the client reads no answer to a break (one would be
    // taken for the next request's), so none is sent.
    dropOpenAnswer(context);
}
