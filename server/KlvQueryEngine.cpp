/*
 * Runs a selection in two stages: begin() turns the selection into groups, storage kinds, an
 * optional key, parsed conditions and sort fields, and proceed() works through them as a state
 * machine (Scan, then SortRuns and Merge, then Done) while it looks at the deadline between
 * bounded amounts of work. Hits are collected in scan order, and their sort values go into one
 * flat vector, one entry per sort field. Sorting permutes indices into the hits rather than the
 * hits themselves, and finish() applies that order and frees the scratch space. takeResult() hands
 * over the result and resets everything, so begin() always starts from empty state. run() is the
 * same sequence with an unlimited deadline.
 */
#include "KlvQueryEngine.h"

#include "KlvErpMessage.h"
#include "KlvMemoryAccount.h"

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {
// Flags 0, 1 and 2 stand for themselves, and any other value, negative ones included, allows both
// 1 and 2.
QList<int> kindsOf(int aliveFlag)
{
    switch (aliveFlag) {
    case 0:
        return {0};
    case 1:
        return {1};
    case 2:
        return {2};
    default:
        return {1, 2};
    }
}

// Both an empty value and exactly "0" count as false, while any other text, such as "00", holds.
bool conditionHolds(const QString& value)
{
    return !value.isEmpty() && value != u"0";
}
} // namespace

// Keeps the number and its localized text and returns false, so that callers can write return
// fail(...).
bool KlvQueryEngine::fail(int number, const QStringList& args)
{
    m_errorNumber = number;
    m_errorText = m_data.serverText(number, m_format.options().lang, args);
    return false;
}

// An exact group name wins; otherwise the text is read as "database:groups". Each part of the
// groups is matched by number when it parses as an integer and by German or English name
// otherwise, so "1:1.2" yields groups 1 and 2 of database 1.
QList<KlvErpData::Group> KlvQueryEngine::tableGroups(const QString& table) const
{
    if (const std::optional<KlvErpData::Group> g = m_data.findGroup(table))
        return {*g};
    // A database with its groups: "1:" all of them, "1:1.2" the ones named.
    const qsizetype colon = table.indexOf(u':');
    // No colon, or one at position 0 (no database part), names nothing.
    if (colon <= 0)
        return {};
    const std::optional<KlvErpData::Database> db = m_data.findDatabase(table.left(colon));
    if (!db)
        return {};
    const QString rest = table.mid(colon + 1).trimmed();
    const QList<KlvErpData::Group> all = m_data.groups(db->number);
    if (rest.isEmpty())
        return all;
    QList<KlvErpData::Group> result;
    for (const QString& part : rest.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        const auto it = std::find_if(all.cbegin(), all.cend(), [&](const KlvErpData::Group& g) {
            return ok ? g.number == number
                      : g.name.de.compare(part.trimmed(), Qt::CaseInsensitive) == 0 ||
                            g.name.en.compare(part.trimmed(), Qt::CaseInsensitive) == 0;
        });
        // One unknown part empties the whole list, and begin() then reports the table as unknown.
        if (it == all.cend())
            return {};
        result.append(*it);
    }
    return result;
}

bool KlvQueryEngine::run(const KlvSelectionString& sel, Result* result)
{
    if (!begin(sel))
        return false;
    // With no deadline, proceed() returns only once the phase is Done, so the result is always
    // complete here.
    proceed(QDeadlineTimer(QDeadlineTimer::Forever));
    *result = takeResult();
    return true;
}

bool KlvQueryEngine::begin(const KlvSelectionString& sel)
{
    m_errorNumber = 0;
    m_errorText.clear();
    // Discards any earlier search and its result, so that a search interrupted midway leaves
    // nothing behind.
    takeResult();
    const QList<KlvErpData::Group> groups = tableGroups(sel.table);
    if (groups.isEmpty())
        return fail(KlvErpMessage::UnknownTable, {sel.table});
    // The key, the criteria fields and the sort fields are all resolved against the first group
    // only.
    const KlvErpData::Group& first = groups.first();

    // Storage kinds, and what the key holds.
    QList<int> kinds = kindsOf(sel.aliveFlag);
    std::optional<KlvErpData::Key> key;
    // Key names match case-insensitively; if several keys match, the last one is used.
    if (!sel.key.isEmpty()) {
        for (const KlvErpData::Key& k : first.keys) {
            if (k.name.compare(sel.key, Qt::CaseInsensitive) == 0)
                key = k;
        }
        if (!key)
            return fail(KlvErpMessage::UnknownKey, {sel.key, first.id()});
        const QList<int> keyKinds = kindsOf(key->aliveFlag);
        // A non-negative flag must be fully covered by the key's kinds, so flag 2 with a key of
        // flag 1 is refused. After the check, the kinds are narrowed to the key's: flag -1 gives
        // {1,2}, which a key of flag 1 reduces to {1}.
        if (sel.aliveFlag >= 0) {
            for (int k : kinds) {
                if (!keyKinds.contains(k))
                    return fail(KlvErpMessage::KeyStorageKind, {key->name});
            }
        }
        kinds.removeIf([&](int k) { return !keyKinds.contains(k); });
    }

    // Criteria, read in the session's forms.
    QList<Condition> conditions;
    for (const KlvSelectionString::Criterion& c : sel.criteria) {
        Condition cond;
        cond.field = KlvFieldExpression::parse(c.field);
        cond.op = c.op;
        cond.value = c.value;
        if (!cond.field.resolve(m_data, first))
            return fail(KlvErpMessage::UnknownField, {cond.field.error(), first.id()});
        // Values containing * or ? become case-insensitive wildcard patterns, and only = and <>
        // may use them.
        cond.pattern = c.value.contains(u'*') || c.value.contains(u'?');
        if (cond.pattern) {
            if (c.op != u"=" && c.op != u"<>")
                return fail(KlvErpMessage::BadSelection, {c.field + c.op + c.value});
            cond.regex = QRegularExpression(QRegularExpression::wildcardToRegularExpression(c.value),
                                            QRegularExpression::CaseInsensitiveOption);
            if (!cond.regex.isValid()) {
                // Too long or too involved for the pattern engine: refused once, and what the
                // log and the refusal show of it stays short.
                const QString shown = c.value.size() > 60 ? QString(c.value.left(60) + u"..."_s) : c.value;
                qWarning("klvserver: wildcard pattern refused (%lld characters): %s", qlonglong(c.value.size()),
                         qPrintable(cond.regex.errorString()));
                return fail(KlvErpMessage::BadSelection, {c.field + c.op + shown});
            }
        } else if (cond.field.pseudo() == KlvFieldExpression::Pseudo::None && !c.value.isEmpty()) {
            const KlvValueFormat::Parsed parsed = m_format.parse(cond.field.type(), c.value);
            if (!parsed.ok)
                return fail(KlvErpMessage::BadSelection, {parsed.errorText});
            cond.value = parsed.value;
        }
        conditions.append(cond);
    }

    // Sort order: the key's fields, or the explicit order.
    QList<SortField> sortFields;
    // A key sorts all its fields in the selection's one direction, while an explicit order gives
    // each field its own direction.
    if (key) {
        for (const QString& f : key->fields)
            sortFields.append({KlvFieldExpression::parse(f), sel.descending});
    } else {
        for (const KlvSelectionString::Order& o : sel.order)
            sortFields.append({KlvFieldExpression::parse(o.field), o.descending});
    }
    for (SortField& s : sortFields) {
        if (!s.field.resolve(m_data, first))
            return fail(KlvErpMessage::UnknownField, {s.field.error(), first.id()});
    }

    // The generated table in number order needs no list of hits.
    if (groups.size() == 1 && first.generatedRows > 0 && conditions.isEmpty() && kinds.contains(1) &&
        (sortFields.isEmpty() || (sortFields.size() == 1 && sortFields.first().field.name() == u"nummer"))) {
        m_result.rangeSize = first.generatedRows;
        m_result.rangeDescending = sortFields.isEmpty() ? sel.descending : sortFields.first().descending;
        m_result.rangeDb = first.db;
        m_result.rangeGroup = first.number;
        return true;
    }

    m_groups = groups;
    m_kinds = kinds;
    m_key = key;
    m_conditions = conditions;
    m_sortFields = sortFields;
    m_byRows = sel.byRows;
    m_orJunction = sel.orJunction;
    m_descending = sel.descending;
    m_phase = Phase::Scan;
    return true;
}

bool KlvQueryEngine::proceed(const QDeadlineTimer& deadline)
{
    // Sorted runs this long are made one at a time before they are merged.
    constexpr qint64 RunLength = 32;
    // The clock is looked at after about this much work (records looked at, hits placed).
    constexpr int WorkBetweenLooks = 16;
    // Work units: records scanned, hits sorted into runs, and merge steps.
    int work = 0;
    while (m_phase != Phase::Done) {
        // Once scanning has ended, the number of hits stays fixed for the sort phases.
        const qint64 n = qint64(m_result.hits.size());
        switch (m_phase) {
        case Phase::Scan:
            if (scanNext()) {
                ++work;
                break;
            }
            m_numbers = {};
            // Without sort fields, or with fewer than two hits, there is nothing to sort. finish()
            // then keeps the scan order, reversed if the selection is descending.
            if (m_sortFields.isEmpty() || n < 2) {
                finish();
                break;
            }
            // m_order starts as the identity permutation, and hit i is referred to by index i.
            m_order.resize(size_t(n));
            for (qint64 i = 0; i < n; ++i)
                m_order[size_t(i)] = int(i);
            m_mergeFrom = 0;
            m_phase = Phase::SortRuns;
            break;
        case Phase::SortRuns: {
            // One run of up to 32 indices is sorted per pass through the loop. With 100 hits the
            // runs are [0,32), [32,64), [64,96) and [96,100).
            const qint64 to = qMin(n, m_mergeFrom + RunLength);
            std::stable_sort(m_order.begin() + m_mergeFrom, m_order.begin() + to,
                             [this](int a, int b) { return before(a, b); });
            work += int(to - m_mergeFrom);
            m_mergeFrom = to;
            if (to < n)
                break;
            m_width = RunLength;
            // If all the hits fit in one run, the sort is already complete.
            if (m_width >= n) {
                finish();
                break;
            }
            m_spare.resize(size_t(n));
            m_mergeFrom = m_left = m_out = 0;
            m_right = qMin(n, m_width);
            m_phase = Phase::Merge;
            break;
        }
        case Phase::Merge: {
            // Bottom-up: each pass merges neighbouring runs into runs twice as long, taking
            // from the left run on a tie, so hits of the same keys keep their order.
            const qint64 middle = qMin(n, m_mergeFrom + m_width);
            const qint64 end = qMin(n, m_mergeFrom + 2 * m_width);
            // Each step merges at most WorkBetweenLooks entries, so the clock is checked even in
            // the middle of large runs.
            for (int i = 0; i < WorkBetweenLooks && m_out < end; ++i) {
                // Takes from the right only when it is strictly before the left, which keeps the
                // merge stable. A final run with no partner has middle equal to end, so it is
                // copied over unchanged.
                if (m_left < middle && (m_right >= end || !before(m_order[size_t(m_right)], m_order[size_t(m_left)])))
                    m_spare[size_t(m_out++)] = m_order[size_t(m_left++)];
                else
                    m_spare[size_t(m_out++)] = m_order[size_t(m_right++)];
            }
            work += WorkBetweenLooks;
            if (m_out < end)
                break;
            m_mergeFrom = end;
            // A pass is complete when its last pair reaches n. The swap makes m_order hold the
            // doubled runs: with 100 hits, widths 32 and then 64 give one sorted run.
            if (end >= n) {
                std::swap(m_order, m_spare);
                m_width *= 2;
                if (m_width >= n) {
                    finish();
                    break;
                }
                m_mergeFrom = 0;
            }
            m_left = m_out = m_mergeFrom;
            m_right = qMin(n, m_mergeFrom + m_width);
            break;
        }
        case Phase::Done:
            break;
        }
        // The clock is read only after enough work, so that every call makes some progress. A stop
        // before Done returns false, and the search resumes from the stored state.
        if (work >= WorkBetweenLooks) {
            work = 0;
            if (deadline.hasExpired())
                return m_phase == Phase::Done;
        }
    }
    return true;
}

bool KlvQueryEngine::startGroup()
{
    // m_group starts at -1, so the first call opens group 0.
    if (++m_group >= m_groups.size())
        return false;
    const KlvErpData::Group& g = m_groups.at(m_group);
    // The numbers of a generated group are 1 to its size: no list is needed.
    m_numbers = g.generatedRows > 0 ? std::vector<int>() : m_data.recordNumbers(g.db, g.number);
    // Generated groups need no list, because their numbers are 1 through generatedRows.
    m_count = g.generatedRows > 0 ? g.generatedRows : qint64(m_numbers.size());
    m_next = 0;
    return true;
}

// Returns true for every record looked at, hit or not, so that proceed() can count scanned records
// as work.
bool KlvQueryEngine::scanNext()
{
    // The loop passes over empty groups.
    while (m_group < 0 || m_next >= m_count) {
        if (!startGroup())
            return false;
    }
    const KlvErpData::Group& g = m_groups.at(m_group);
    const int number = g.generatedRows > 0 ? int(m_next + 1) : m_numbers[size_t(m_next)];
    ++m_next;
    const KlvErpData::Ref ref{g.db, g.number, number};
    // Generated records always count as kind 1; a record that cannot be found takes the kind of a
    // default Record.
    const int alive = g.generatedRows > 0 ? 1 : m_data.record(ref).value_or(KlvErpData::Record()).alive;
    if (!m_kinds.contains(alive))
        return true;
    if (m_key && !m_key->condition.isEmpty() && !conditionHolds(m_data.value(ref, m_key->condition)))
        return true;
    // When searching by rows in a table part, each row 1..rows is tested on its own values and
    // becomes a separate hit. Otherwise the record is tested once, as row 0, and a table field
    // matches if any of its rows matches.
    if (m_byRows && g.tablePart) {
        const int rows = m_data.rowCount(ref);
        for (int r = 1; r <= rows; ++r) {
            if (accepted(ref, r, false))
                addHit(ref, r);
        }
    } else if (accepted(ref, 0, true)) {
        addHit(ref, 0);
    }
    return true;
}

bool KlvQueryEngine::accepted(const KlvErpData::Ref& ref, int row, bool anyRow) const
{
    if (m_conditions.isEmpty())
        return true;
    // With AND the first failing condition decides, and with OR the first matching one does; if
    // none decides, AND has passed everything and OR has matched nothing.
    for (const Condition& c : m_conditions) {
        const bool m = matches(c, ref, row, anyRow);
        if (m_orJunction && m)
            return true;
        if (!m_orJunction && !m)
            return false;
    }
    return !m_orJunction;
}

void KlvQueryEngine::addHit(const KlvErpData::Ref& ref, int row)
{
    // Hit i's sort values are stored at m_keys[i * fields + k], which is the layout before()
    // reads.
    m_result.hits.push_back({ref, row});
    for (const SortField& s : m_sortFields) {
        QString value = s.field.value(m_data, ref, row);
        // Only the text beyond the QString object is added here, because heldBytes() already
        // counts the objects through the vector's capacity.
        m_keyBytes += KlvMemoryAccount::textBytes(value) - qint64(sizeof(QString));
        m_keys.push_back(std::move(value));
    }
}

// The first field that differs decides, and descending fields invert the comparison. Hits that are
// equal on every field give false, which stable sorting relies on.
bool KlvQueryEngine::before(int a, int b) const
{
    const qsizetype fields = m_sortFields.size();
    for (qsizetype i = 0; i < fields; ++i) {
        const SortField& s = m_sortFields.at(i);
        const int c = compareValues(s.field.type(), m_keys[size_t(a * fields + i)], m_keys[size_t(b * fields + i)]);
        if (c != 0)
            return s.descending ? c > 0 : c < 0;
    }
    return false;
}

void KlvQueryEngine::finish()
{
    // With sort fields but fewer than two hits, m_order is empty and the hits stay as they are.
    if (!m_sortFields.isEmpty() && !m_order.empty()) {
        std::vector<Hit> sorted;
        sorted.reserve(m_order.size());
        for (int i : m_order)
            sorted.push_back(m_result.hits[size_t(i)]);
        m_result.hits = std::move(sorted);
    } else if (m_sortFields.isEmpty() && m_descending) {
        std::reverse(m_result.hits.begin(), m_result.hits.end());
    }
    m_keys = {};
    m_keyBytes = 0;
    m_order = {};
    m_spare = {};
    m_numbers = {};
    m_phase = Phase::Done;
}

KlvQueryEngine::Result KlvQueryEngine::takeResult()
{
    // The exchange leaves an empty result behind, whose rangeSize of -1 means that the hits are
    // used.
    Result result = std::exchange(m_result, {});
    m_phase = Phase::Done;
    m_groups.clear();
    m_conditions.clear();
    m_sortFields.clear();
    m_key.reset();
    m_group = -1;
    m_next = m_count = 0;
    m_keys = {};
    m_keyBytes = 0;
    m_order = {};
    m_spare = {};
    m_numbers = {};
    return result;
}

qint64 KlvQueryEngine::heldBytes() const
{
    // This is an estimate based on capacities, so reserved but unused space counts too.
    return qint64(m_result.hits.capacity() * sizeof(Hit)) + qint64(m_keys.capacity() * sizeof(QString)) + m_keyBytes +
           qint64((m_order.capacity() + m_spare.capacity() + m_numbers.capacity()) * sizeof(int));
}

bool KlvQueryEngine::matches(const Condition& c, const KlvErpData::Ref& ref, int row, bool anyRow) const
{
    // The value is tried first as a reference and otherwise compared with the "nummer" field,
    // ignoring case. <> negates the test, and every other operator tests for equality.
    if (c.field.pseudo() == KlvFieldExpression::Pseudo::Id) {
        // "id=" names a record by its reference, or by its number as templates are found.
        const std::optional<KlvErpData::Ref> wanted = KlvErpData::Ref::parse(c.value);
        const bool same =
            wanted ? *wanted == ref : m_data.value(ref, u"nummer"_s).compare(c.value, Qt::CaseInsensitive) == 0;
        return c.op == u"<>" ? !same : same;
    }
    if (c.field.inTable() && anyRow) {
        const int rows = m_data.rowCount(ref);
        // A record with no rows is compared as if its value were empty, so "=" with a non-empty
        // value fails for it.
        if (rows == 0)
            return compare(c, QString());
        for (int r = 1; r <= rows; ++r) {
            if (compare(c, c.field.value(m_data, ref, r)))
                return true;
        }
        return false;
    }
    return compare(c, c.field.value(m_data, ref, row));
}

bool KlvQueryEngine::compare(const Condition& c, const QString& value) const
{
    if (c.pattern) {
        const QString shown = m_format.display(c.field.type(), value, c.field.modifier());
        // A pattern matches if either the displayed form or the stored value matches it.
        const bool m = c.regex.match(shown).hasMatch() || c.regex.match(value).hasMatch();
        return c.op == u"=" ? m : !m;
    }
    const int r = compareValues(c.field.type(), value, c.value);
    if (c.op == u"=")
        return r == 0;
    if (c.op == u"<>")
        return r != 0;
    if (c.op == u"<")
        return r < 0;
    if (c.op == u"<=")
        return r <= 0;
    if (c.op == u">")
        return r > 0;
    // Any operator not handled above is treated as >=.
    return r >= 0;
}

int KlvQueryEngine::compareValues(const KlvTypeCode& type, const QString& a, const QString& b) const
{
    // An empty value sorts before any non-empty one, and two empty values are equal.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    bool okA = false;
    bool okB = false;
    // Compares numerically when both sides parse as numbers, so "9" comes before "10". Otherwise
    // it falls through to the later comparisons.
    if (type.isNumber() || type.kind() == KlvTypeCode::Kind::Enumeration) {
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (type.kind() == KlvTypeCode::Kind::Reference) {
        // References sort by table and number, not as text: (1,1,99) before (1,1,100).
        const std::optional<KlvErpData::Ref> x = KlvErpData::Ref::parse(a.section(u';', 0, 0));
        const std::optional<KlvErpData::Ref> y = KlvErpData::Ref::parse(b.section(u';', 0, 0));
        if (x && y) {
            const auto tx = std::tie(x->db, x->group, x->number);
            const auto ty = std::tie(y->db, y->group, y->number);
            return tx < ty ? -1 : (ty < tx ? 1 : 0);
        }
    }
    // Text is compared without regard to case. Callers use only the sign of the result.
    return a.compare(b, Qt::CaseInsensitive);
}
