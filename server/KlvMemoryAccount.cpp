/*
 * Keeps each charge's byte count matched by every account up its parent chain: growth is first
 * checked against all of them and is added to all only if none would pass its limit.
 */
#include "KlvMemoryAccount.h"

KlvMemoryAccount::KlvMemoryAccount(qint64 limit, std::shared_ptr<KlvMemoryAccount> parent)
    : m_limit(limit), m_parent(std::move(parent))
{}

const KlvMemoryAccount* KlvMemoryAccount::fullFor(qint64 bytes) const
{
    for (const KlvMemoryAccount* a = this; a; a = a->m_parent.get()) {
        if (a->m_held + bytes > a->m_limit)
            return a;
    }
    return nullptr;
}

void KlvMemoryAccount::add(qint64 bytes)
{
    for (KlvMemoryAccount* a = this; a; a = a->m_parent.get())
        a->m_held += bytes;
}

bool KlvMemoryAccount::Charge::resize(qint64 bytes, const KlvMemoryAccount** full)
{
    bytes = qMax<qint64>(0, bytes);
    if (!m_account) {
        m_bytes = bytes;
        return true;
    }
    // A shrink makes more negative, which skips the check and lowers every account, so giving
    // bytes back never fails.
    const qint64 more = bytes - m_bytes;
    if (more > 0) {
        if (const KlvMemoryAccount* f = m_account->fullFor(more)) {
            if (full)
                *full = f;
            return false;
        }
    }
    m_account->add(more);
    m_bytes = bytes;
    return true;
}
