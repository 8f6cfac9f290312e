// Long exchanges with a printer off the user-interface thread: the window is
// disabled and shows a busy cursor while the work runs on a worker thread,
// and keeps painting; the result comes back on the UI thread. Message boxes
// the work shows through QtMessageBoxes are carried over to the UI thread.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessel::qtui {

// Runs `work` on a worker thread and waits in a local event loop until it
// ends. An exception of the work is thrown again here.
void runBusyWork(QWidget* window, const std::function<void()>& work);

template <typename Work>
auto runBusy(QWidget* window, Work&& work) -> std::invoke_result_t<Work&> {
  using Result = std::invoke_result_t<Work&>;
  if constexpr (std::is_void_v<Result>) {
    runBusyWork(window, std::function<void()>(std::ref(work)));
  } else {
    std::optional<Result> result;
    runBusyWork(window, [&] { result.emplace(work()); });
    return std::move(*result);
  }
}

}  // namespace tessel::qtui
