#pragma once

#include "KlvErpData.h"
#include "KlvFieldExpression.h"
#include "KlvSelectionString.h"
#include "KlvValueFormat.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

// Finds the records (or table rows) a selection asks for, in the order it asks for: the
// table or groups, the storage kinds, the key with its condition, the criteria joined by AND
// or OR, and the sort order. The values of criteria are read in the session's forms.
//
// A search over many records goes in steps (begin, then proceed until it says it is done), so
// that the server serves its other clients between them: the records are looked at, and the
// hits sorted, a bounded time at a time.
class KlvQueryEngine
{
public:
    struct Hit
    {
        KlvErpData::Ref ref;
        int row = 0; // 0: the record; n: its table row n
    };

    // What a selection found. A selection over the generated table without criteria and
    // sort keeps only its size and direction: a million records cost nothing until read.
    struct Result
    {
        std::vector<Hit> hits;
        int rangeSize = -1; // >= 0: the generated records 1..rangeSize instead of hits
        bool rangeDescending = false;
        int rangeDb = 0;
        int rangeGroup = 0;
        int size() const { return rangeSize >= 0 ? rangeSize : int(hits.size()); }
        Hit at(int i) const
        {
            if (rangeSize < 0)
                return hits[size_t(i)];
            return {{rangeDb, rangeGroup, rangeDescending ? rangeSize - i : i + 1}, 0};
        }
    };

    KlvQueryEngine(const KlvErpData& data, const KlvValueFormat& format) : m_data(data), m_format(format) {}

    // The whole search at once; false with error (number and text) when the selection cannot
    // run.
    bool run(const KlvSelectionString& selection, Result* result);
    // The same in steps. begin() reads the selection and is false with the error when it
    // cannot run; proceed() goes on until the deadline has passed (at least a few records)
    // and is true once the result is complete; takeResult() hands it over.
    bool begin(const KlvSelectionString& selection);
    bool proceed(const QDeadlineTimer& deadline);
    Result takeResult();
    // Memory the search holds so far, in bytes: its hits and what it sorts them by.
    qint64 heldBytes() const;
    // The groups a selection's table names ("1:1", "Kunde:Kunde", "1:", "1:1.2").
    QList<KlvErpData::Group> tableGroups(const QString& table) const;

    int errorNumber() const { return m_errorNumber; }
    QString errorText() const { return m_errorText; }

private:
    struct Condition
    {
        KlvFieldExpression field;
        QString op;
        QString value; // canonical, or the pattern
        bool pattern = false;
        QRegularExpression regex;
    };

    struct SortField
    {
        KlvFieldExpression field;
        bool descending;
    };
    enum class Phase { Scan, SortRuns, Merge, Done };

    bool fail(int number, const QStringList& args);
    bool accepted(const KlvErpData::Ref& ref, int row, bool anyRow) const;
    bool matches(const Condition& c, const KlvErpData::Ref& ref, int row, bool anyRow) const;
    bool compare(const Condition& c, const QString& value) const;
    int compareValues(const KlvTypeCode& type, const QString& a, const QString& b) const;
    void addHit(const KlvErpData::Ref& ref, int row);
    // Looks at the next record of the groups; false when there is none left.
    bool scanNext();
    bool startGroup();
    // Sort order of two hits by their keys: true when hit a comes before hit b.
    bool before(int a, int b) const;
    void finish();

    const KlvErpData& m_data;
    const KlvValueFormat& m_format;
    int m_errorNumber = 0;
    QString m_errorText;

    // The search under way.
    Phase m_phase = Phase::Done;
    Result m_result;
    QList<KlvErpData::Group> m_groups;
    QList<int> m_kinds;
    std::optional<KlvErpData::Key> m_key;
    QList<Condition> m_conditions;
    QList<SortField> m_sortFields;
    bool m_byRows = false;
    bool m_orJunction = false;
    bool m_descending = false;
    qsizetype m_group = -1;                    // the group being looked through
    std::vector<int> m_numbers;                // its record numbers (none for a generated group)
    qint64 m_next = 0;                         // the next of them to look at
    qint64 m_count = 0;                        // how many it has
    std::vector<QString> m_keys;               // sort values of every hit, one per sort field
    qint64 m_keyBytes = 0;                     // what the texts of m_keys hold
    std::vector<int> m_order;                  // hits by their place in the sort
    std::vector<int> m_spare;                  // what a merge pass writes into
    qint64 m_width = 0;                        // length of the sorted runs being merged
    qint64 m_mergeFrom = 0;                    // start of the pair of runs being merged
    qint64 m_left = 0, m_right = 0, m_out = 0; // where the merge of that pair stands
};
