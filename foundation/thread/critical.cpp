/*
 * Hides a std::recursive_mutex behind a pointer, so that the header needs no <mutex>, and builds
 * on it a scoped lock that can let go early.
 */
#include "foundation/thread/critical.h"

#include <mutex>

namespace thread {

class CCriticalSection::CImpl {
public:
    virtual ~CImpl() = default;
    std::recursive_mutex mutex;
};

CCriticalSection::CCriticalSection() : m_impl(std::make_unique<CImpl>()) {}

CCriticalSection::~CCriticalSection() = default;

void CCriticalSection::Enter() const { m_impl->mutex.lock(); }

void CCriticalSection::Leave() const { m_impl->mutex.unlock(); }

bool CCriticalSection::TryEnter() const { return m_impl->mutex.try_lock(); }

CCriticalLock::CCriticalLock(const CCriticalSection& section) : m_locked(false), m_section(section) {
    m_section.Enter();
    m_locked = true;
}

CCriticalLock::~CCriticalLock() { Leave(); }

void CCriticalLock::Leave() {
    // The destructor calls this again after an early Leave; the flag prevents a second unlock.
    if (!m_locked) return;
    m_section.Leave();
    m_locked = false;
}

}  // namespace thread
