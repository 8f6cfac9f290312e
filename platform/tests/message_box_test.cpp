/*
 * Tests the two message box back ends. TerminalMessageBoxes prints each request and answers by a
 * fixed policy fitted to the buttons offered. RecordingMessageBoxes stores every request and plays
 * queued answers before falling back to a default.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/message_box.h"

namespace tessel::platform {
namespace {

TEST(MessageBoxes, TerminalPrintsTextAndAnswersByPolicy) {
  std::ostringstream out;
  std::istringstream in("y\n");
  const MessageBoxRequest question{"确认要继续吗？", "纸张大小设置", MessageIcon::Question, MessageButtons::YesNo};
  struct Case {
    TerminalMessageBoxes::Policy policy;
    MessageButtons buttons;
    MessageAnswer expected;
  } cases[] = {
      {TerminalMessageBoxes::Policy::AnswerYes, MessageButtons::YesNo, MessageAnswer::Yes},
      {TerminalMessageBoxes::Policy::AnswerNo, MessageButtons::YesNo, MessageAnswer::No},
      {TerminalMessageBoxes::Policy::AnswerNo, MessageButtons::OkCancel, MessageAnswer::Cancel},
      {TerminalMessageBoxes::Policy::AnswerNo, MessageButtons::Ok, MessageAnswer::Ok},
  };
  // A No policy answers Cancel where there is no No button, and Ok where Ok is the only button.
  for (const auto& c : cases) {
    TerminalMessageBoxes boxes(out, in, c.policy);
    auto q = question;
    q.buttons = c.buttons;
    EXPECT_EQ(boxes.show(q), c.expected);
  }
  // The output must begin with "caption [icon]: text" for the first request; rfind from position 0
  // checks only the start.
  EXPECT_EQ(out.str().rfind("纸张大小设置 [question]: 确认要继续吗？\n", 0), 0u);
}

TEST(MessageBoxes, RecordingKeepsRequestsAndPlaysQueuedAnswers) {
  RecordingMessageBoxes boxes;
  boxes.queueAnswer(MessageAnswer::No);
  const MessageBoxRequest q{"q", "c", MessageIcon::Question, MessageButtons::YesNo};
  EXPECT_EQ(boxes.show(q), MessageAnswer::No);
  // With the queue empty, a Yes/No box answers Yes and an Ok box answers Ok.
  EXPECT_EQ(boxes.show(q), MessageAnswer::Yes);
  EXPECT_EQ(boxes.show({"done", "c", MessageIcon::Information, MessageButtons::Ok}), MessageAnswer::Ok);
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[2].text, "done");
  EXPECT_EQ(boxes.shown()[2].icon, MessageIcon::Information);
}

}  // namespace
}  // namespace tessel::platform
