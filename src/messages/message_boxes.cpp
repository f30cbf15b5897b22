/*
 * Gives a message its closing period.
 */
#include "messages/message_boxes.h"

namespace messages {

std::string WithFinalPeriod(std::string message) {
  // Unsigned, so a last byte from 0x80 up counts as above "." too.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

}  // namespace messages
