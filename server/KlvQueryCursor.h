#pragma once

#include "KlvBlockWriter.h"
#include "KlvMemoryAccount.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The answer of a query or catalogue request that the client reads block by block: the first
// block goes out with the request, each "GNR" sends the next, "BRQ" drops the rest. What the
// records are is the subclass's business; the blocks and the end flag are this class's.
//
// A block is written in pieces (beginBlock, then writeSome until it says the block is done),
// so the connection makes no more of it than its client takes: a block of millions of
// records, or of a few records a million times over, never stands whole in memory.
class KlvQueryCursor
{
public:
    KlvQueryCursor(QString word, int blockSize);
    virtual ~KlvQueryCursor();

    // Metadata lines ("NAME", "DESC", ...) sent with the first block only.
    void setMetadata(QList<QStringList> lines) { m_metadata = std::move(lines); }
    // Records before this position are never sent (EXQ's offset).
    void skip(int records);
    // Records are counted for the total but none is sent ("@lesen=(0)").
    void setCountOnly(bool on) { m_countOnly = on; }

    // True when the next block (or the one being written) leaves no record behind.
    bool lastBlock() const;
    // BOD and, the first time, the DM lines.
    void beginBlock(KlvBlockWriter& writer);
    // Records of the block begun, at least one, until the writer holds about chars
    // characters; then EOD with the end flag once the block's records are all written. True
    // when the block is complete.
    bool writeSome(KlvBlockWriter& writer, qsizetype chars);
    bool atEnd() const;
    int total() const { return size(); }

    // Takes what the cursor holds from the account (a connection's open selections) for as
    // long as it lives; false when the account, or the server's, has no room for it, with
    // the one that is full.
    bool charge(std::shared_ptr<KlvMemoryAccount> account, const KlvMemoryAccount** full);
    // About what the cursor holds in memory, in bytes: the part every cursor has, and what it
    // keeps of its records.
    virtual qint64 heldBytes() const;

protected:
    virtual int size() const = 0;
    // Runs before the records of every block.
    virtual void beforeBlock() {}
    virtual void writeRecord(KlvBlockWriter& writer, int index) = 0;

private:
    QString m_word;
    int m_blockSize;
    int m_position = 0;
    int m_blockEnd = 0;   // position after the last record of the block begun
    int m_blockCount = 0; // records of the block begun written so far
    bool m_countOnly = false;
    bool m_metadataSent = false;
    QList<QStringList> m_metadata;
    std::optional<KlvMemoryAccount::Charge> m_charge;
};
