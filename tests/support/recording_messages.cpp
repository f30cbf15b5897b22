/*
 * Appends plain messages and errors to separate lists, so the order between the two kinds is not
 * kept.
 */
#include "support/recording_messages.h"

void RecordingMessages::ShowMessage(const std::string& text) { messages.push_back(text); }
void RecordingMessages::ShowError(const std::string& text) { errors.push_back(text); }
