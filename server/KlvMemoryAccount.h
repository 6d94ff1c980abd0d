#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// Memory that what a client keeps open holds in the server (its open selections, and the
// search that is making one), counted against a bound: one account per connection, part of
// one account for the whole server. A holder takes its share through a Charge, which gives it
// back when the holder goes, wherever it is kept by then (a connection's open answers, the
// block being written, a step of work not yet done).
//
// Used in the server's thread only.
class KlvMemoryAccount
{
public:
    // parent: the account this one is part of, or none.
    explicit KlvMemoryAccount(qint64 limit, std::shared_ptr<KlvMemoryAccount> parent = {});
    KlvMemoryAccount(const KlvMemoryAccount&) = delete;
    KlvMemoryAccount& operator=(const KlvMemoryAccount&) = delete;

    qint64 held() const { return m_held; }
    qint64 limit() const { return m_limit; }

    // About what a text kept in memory takes: itself, its characters and its allocation.
    static qint64 textBytes(const QString& text)
    {
        return qint64(sizeof(QString)) + (text.isNull() ? 0 : 32 + 2 * qint64(text.capacity()));
    }

    class Charge
    {
    public:
        Charge() = default;
        explicit Charge(std::shared_ptr<KlvMemoryAccount> account) : m_account(std::move(account)) {}
        ~Charge() { resize(0); }
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;

        // Sets the share to bytes. Growing fails and leaves the share as it was when the
        // account, or one it is part of, would then hold more than its limit; full then names
        // that account. A charge without an account takes anything.
        bool resize(qint64 bytes, const KlvMemoryAccount** full = nullptr);
        qint64 bytes() const { return m_bytes; }

    private:
        std::shared_ptr<KlvMemoryAccount> m_account;
        qint64 m_bytes = 0;
    };

private:
    // The account that would pass its limit with bytes more, or none.
    const KlvMemoryAccount* fullFor(qint64 bytes) const;
    void add(qint64 bytes);

    qint64 m_limit;
    qint64 m_held = 0;
    std::shared_ptr<KlvMemoryAccount> m_parent;
};
