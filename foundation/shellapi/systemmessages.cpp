/*
 * Passes queue calls on to the installed hooks and answers false while the hook needed is null or
 * the queue is not ready.
 */
#include "foundation/shellapi/systemmessages.h"

#include <mutex>

namespace systemmessages {
namespace {

std::mutex g_lock;
SQueueHooks g_hooks;

SQueueHooks Hooks() {
    std::lock_guard lk(g_lock);
    // Returns a copy, so hooks run with g_lock released and may themselves call SetQueueHooks
    // without deadlock.
    return g_hooks;
}

}  // namespace

void SetQueueHooks(const SQueueHooks* hooks) {
    std::lock_guard lk(g_lock);
    g_hooks = hooks ? *hooks : SQueueHooks{};
}

bool IsReady() {
    const SQueueHooks h = Hooks();
    return h.isReady && h.isReady();
}

bool TakesCloseRequests() {
    const SQueueHooks h = Hooks();
    return h.takesCloseRequests && IsReady() && h.takesCloseRequests();
}

bool Push(int32_t value) {
    const SQueueHooks h = Hooks();
    return h.push && IsReady() && h.push(value);
}

bool PushText(const std::string& text) {
    const SQueueHooks h = Hooks();
    return h.pushText && IsReady() && h.pushText(text);
}

}  // namespace systemmessages
