#pragma once
// Two independent pieces of work at once: the scans of a large page split their work in two, so
// that a second core takes half of it.
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace kestrum {

// From this many bytes of text on, a scan splits its work across two threads; below it the work
// is over before a second thread would have started.
inline constexpr size_t kSideBySideFrom = size_t{256} << 10;

// Runs `side` on a second thread while `main` runs on this one, and returns when both are done.
// An exception from either is thrown here once both have ended (main's first). Where no thread
// can be started, the two run one after the other.
template <typename Side, typename Main>
void RunSideBySide(Side&& side, Main&& main) {
  std::exception_ptr side_error;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        side();
      } catch (...) {
        side_error = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    side();
    main();
    return;
  }
  try {
    main();
  } catch (...) {
    worker.join();
    throw;
  }
  worker.join();
  if (side_error) std::rethrow_exception(side_error);
}

}  // namespace kestrum
