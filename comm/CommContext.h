#pragma once

#include "comm/CommParts.h"
#include "comm/LinkStack.h"

// The applications' communication context: the link stack under the names the window and the
// command-line tool use. The window application extends it with its own members; the command-line tool
// uses it as it is.
struct CommContext : LinkStack {
    static constexpr int kReplyQueueCapacity = CommParts::kReplyQueueCapacity;
    static constexpr int kRequestQueueCapacity = CommParts::kRequestQueueCapacity;
    static constexpr int kCommandQueueCapacity = CommParts::kCommandQueueCapacity;
    using enum CommParts::LinkType;
    using enum CommParts::Mode;
};
