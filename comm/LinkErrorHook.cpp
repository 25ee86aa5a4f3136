/*
 * Keeps one process-wide handler for link messages, replaced and read under a lock, with stderr as
 * the fallback.
 */
#include "comm/LinkErrorHook.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex handlerLock;
LinkErrorHandler& Handler() {
    static LinkErrorHandler handler;
    return handler;
}
}  // namespace

void SetLinkErrorHandler(LinkErrorHandler handler) {
    std::lock_guard guard(handlerLock);
    Handler() = std::move(handler);
}

void ReportLinkError(const std::string& text, const std::string& caption) {
    // Called through a copy after the lock is released, so a handler may itself install another
    // without deadlocking.
    LinkErrorHandler handler;
    {
        std::lock_guard guard(handlerLock);
        handler = Handler();
    }
    if (handler) {
        handler(text, caption);
    } else {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
}
