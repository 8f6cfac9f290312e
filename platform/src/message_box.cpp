/*
 * Answers message-box requests without a window. TerminalMessageBoxes prints each request and
 * picks an answer by its policy, asking on standard input only when that is a terminal.
 * RecordingMessageBoxes keeps every request and returns queued answers in order.
 */
#include "platform/message_box.h"

#include <istream>
#include <ostream>
#include <string>

namespace tessel::platform {
namespace {

const char* iconWord(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return "error";
    case MessageIcon::Warning: return "warning";
    case MessageIcon::Question: return "question";
    case MessageIcon::Information: return "information";
    case MessageIcon::None: break;
  }
  return "message";
}

bool asksYesNo(MessageButtons b) { return b == MessageButtons::YesNo || b == MessageButtons::YesNoCancel; }

MessageAnswer firstButton(MessageButtons b) { return asksYesNo(b) ? MessageAnswer::Yes : MessageAnswer::Ok; }

MessageAnswer negative(MessageButtons b) {
  switch (b) {
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::Ok: break;
  }
  return MessageAnswer::Ok;
}

}  // namespace

MessageAnswer TerminalMessageBoxes::show(const MessageBoxRequest& request) {
  out_ << request.caption << " [" << iconWord(request.icon) << "]: " << request.text << '\n';
  if (request.buttons == MessageButtons::Ok) {
    out_.flush();
    return MessageAnswer::Ok;
  }
  // The default is the negative answer (No for yes-no, Cancel for the others), so an unanswered
  // box declines.
  MessageAnswer answer = negative(request.buttons);
  if (policy_ == Policy::AnswerYes) {
    answer = firstButton(request.buttons);
  } else if (policy_ == Policy::Ask && standardInputIsTerminal()) {
    out_ << (asksYesNo(request.buttons) ? "[y/N] " : "[o/C] ") << std::flush;
    std::string line;
    // A line starting with y or o, in either case, takes the first button for any button set; an
    // empty line, end of input or anything else keeps the negative answer.
    if (std::getline(in_, line) && !line.empty() && (line[0] == 'y' || line[0] == 'Y' || line[0] == 'o' || line[0] == 'O'))
      answer = firstButton(request.buttons);
  }
  out_ << "-> " << (answer == MessageAnswer::Yes ? "yes" : answer == MessageAnswer::Ok ? "ok"
                    : answer == MessageAnswer::No ? "no" : "cancel") << '\n' << std::flush;
  return answer;
}

MessageAnswer RecordingMessageBoxes::show(const MessageBoxRequest& request) {
  shown_.push_back(request);
  if (!answers_.empty()) {
    const MessageAnswer a = answers_.front();
    answers_.pop_front();
    return a;
  }
  // Once the queued answers run out, the first button is returned: Yes or Ok.
  return firstButton(request.buttons);
}

}  // namespace tessel::platform
