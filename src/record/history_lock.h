// The lock that keeps runs which change the history, or write from it, apart.
#pragma once

#include <filesystem>

#include "messages/message_boxes.h"
#include "platform/files.h"

namespace record {

// The history's lock (history.lock in folder), waiting while another run holds it,
// which messages is told. Throws std::system_error.
platform::FileLock LockHistory(const std::filesystem::path& folder,
                               messages::MessageBoxes& messages);

}  // namespace record
