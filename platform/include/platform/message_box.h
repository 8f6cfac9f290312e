// Message boxes and questions: one interface for every program of the system.
// A dialog toolkit implements it with real boxes; the terminal implementation
// prints the text and answers questions from the terminal or a preset answer;
// the recording one lets tests see what the user would have been shown.
#pragma once

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

namespace tessel::platform {

enum class MessageIcon { None, Error, Warning, Question, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
// The numbers of the original platform's answers.
enum class MessageAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
};

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MessageAnswer show(const MessageBoxRequest& request) = 0;
};

// Prints "caption [kind]: text" to `out`. Questions are answered as `policy`
// says; Ask reads y/n from `in` when standard input is a terminal and answers
// No otherwise.
class TerminalMessageBoxes : public MessageBoxes {
 public:
  enum class Policy { Ask, AnswerYes, AnswerNo };
  TerminalMessageBoxes(std::ostream& out, std::istream& in, Policy policy) : out_(out), in_(in), policy_(policy) {}
  MessageAnswer show(const MessageBoxRequest& request) override;

 private:
  std::ostream& out_;
  std::istream& in_;
  Policy policy_;
};

// Records every request; answers with the queued answers in order, then with
// the first button (Ok or Yes).
class RecordingMessageBoxes : public MessageBoxes {
 public:
  MessageAnswer show(const MessageBoxRequest& request) override;
  void queueAnswer(MessageAnswer answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxRequest>& shown() const { return shown_; }
  void clear() { shown_.clear(); }

 private:
  std::vector<MessageBoxRequest> shown_;
  std::deque<MessageAnswer> answers_;
};

// True when standard input is an interactive terminal.
bool standardInputIsTerminal();

}  // namespace tessel::platform
