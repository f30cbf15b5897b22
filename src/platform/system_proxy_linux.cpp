/*
 * Answers none without looking at any setting of the system.
 */
#include "platform/system_proxy.h"

namespace platform {

std::optional<std::string> SystemHttpsProxy() { return std::nullopt; }

}  // namespace platform
