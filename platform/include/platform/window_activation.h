// A small local channel through which a second start of a single-instance
// program asks the first one to bring its window to the front. The first
// instance listens on a socket beside its instance lock; the second sends
// the window title it looks for and ends.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

class ActivationListener {
 public:
  // Listens under `name` (the instance lock's name); call only while holding
  // that lock, since a stale socket of the name is replaced.
  static std::unique_ptr<ActivationListener> listen(std::string_view name, std::string* error = nullptr);
  ~ActivationListener();
  ActivationListener(const ActivationListener&) = delete;
  ActivationListener& operator=(const ActivationListener&) = delete;

  // The title of a request that has arrived, without waiting; nothing when
  // none has.
  std::optional<std::string> takeRequest();
  // For a toolkit's event loop: readable when a request waits.
  int descriptor() const { return fd_; }

 private:
  ActivationListener(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// Asks the instance listening under `name` to show the window titled
// `title`; false when nobody listens.
bool requestActivation(std::string_view name, std::string_view title);

}  // namespace tessel::platform
