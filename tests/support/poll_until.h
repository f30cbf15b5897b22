#pragma once

#include <chrono>
#include <functional>

// Polls condition, without running any event loop, until it holds or the deadline
// passes; returns whether it held. For what another thread or process does, which
// sends no word when it happens.
bool PollUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
