#include "KlvQueryCursor.h"

KlvQueryCursor::KlvQueryCursor(QString word, int blockSize) : m_word(std::move(word)), m_blockSize(blockSize)
{
    // A block size below 1 would never reach the end; the server's usual block serves.
    if (m_blockSize < 1)
        m_blockSize = 200;
}

KlvQueryCursor::~KlvQueryCursor() = default;

void KlvQueryCursor::skip(int records)
{
    m_position = qBound(0, m_position + qMax(0, records), size());
}

bool KlvQueryCursor::atEnd() const
{
    return m_countOnly || m_position >= size();
}

bool KlvQueryCursor::lastBlock() const
{
    // The client's block size is taken as it comes, however large.
    return m_countOnly || qint64(m_position) + m_blockSize >= size();
}

void KlvQueryCursor::beginBlock(KlvBlockWriter& writer)
{
    writer.begin(m_word, size());
    if (!m_metadataSent) {
        for (const QStringList& line : m_metadata)
            writer.metadata(line);
        m_metadataSent = true;
    }
    m_blockCount = 0;
    m_blockEnd = m_countOnly ? m_position : int(qMin<qint64>(size(), qint64(m_position) + m_blockSize));
    beforeBlock();
}

bool KlvQueryCursor::writeSome(KlvBlockWriter& writer, qsizetype chars)
{
    while (m_position < m_blockEnd) {
        writeRecord(writer, m_position);
        ++m_position;
        ++m_blockCount;
        if (writer.size() >= chars && m_position < m_blockEnd)
            return false;
    }
    writer.end(m_word, m_blockCount, atEnd());
    return true;
}

bool KlvQueryCursor::charge(std::shared_ptr<KlvMemoryAccount> account, const KlvMemoryAccount** full)
{
    m_charge.emplace(std::move(account));
    return m_charge->resize(heldBytes(), full);
}

qint64 KlvQueryCursor::heldBytes() const
{
    // The cursor itself, the block writer and the answer that go with it, and its metadata.
    qint64 bytes = 1024;
    for (const QStringList& line : m_metadata) {
        for (const QString& v : line)
            bytes += KlvMemoryAccount::textBytes(v);
    }
    return bytes;
}
