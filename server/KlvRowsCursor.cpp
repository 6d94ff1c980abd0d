/*
 * Writes rows given in advance as records, one string per field.
 */
#include "KlvRowsCursor.h"

KlvRowsCursor::KlvRowsCursor(QString word, int blockSize, QList<QStringList> rows)
    : KlvQueryCursor(std::move(word), blockSize), m_rows(std::move(rows))
{
    for (const QStringList& row : m_rows) {
        // Each row counts its list object plus a flat 32 bytes, then the bytes of each of its
        // texts.
        m_rowBytes += qint64(sizeof(QStringList)) + 32;
        for (const QString& v : row)
            m_rowBytes += KlvMemoryAccount::textBytes(v);
    }
}

void KlvRowsCursor::writeRecord(KlvBlockWriter& writer, int index)
{
    writer.beginRecord();
    for (const QString& v : m_rows.at(index))
        writer.field(v);
    writer.endRecord();
}
