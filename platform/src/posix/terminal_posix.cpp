/*
 * Reports whether descriptor 0, standard input, is a terminal.
 */
#include <unistd.h>

#include "platform/message_box.h"

namespace tessel::platform {

bool standardInputIsTerminal() { return ::isatty(0) == 1; }

}  // namespace tessel::platform
