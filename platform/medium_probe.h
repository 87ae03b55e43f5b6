// Looks at a medium that may stop answering (a failing stick, a stuck USB
// hub, a card reader with a bad card, a dead network share) without being
// held by it: the look (stat, statfs, open, a listing, the label or
// identity) runs on a worker of its own, and the caller waits for it at
// most a time limit. Each look first asks the medium's driver itself for
// the medium's size, which no cache answers: a stat alone can be answered
// from the kernel's cache while the driver has stopped. A medium whose look outlasted the limit counts as not
// answering: no further look is started on it (each would hang one more
// thread) until the one that hangs comes back. A worker that hangs in its
// driver is left to the process's end; nothing ever waits for it again.
//
// Only volumes that can hang so are looked at through a worker: removable
// media, discs, network shares and FUSE mounts. A path on any other volume
// is looked at directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/volumes.h"

namespace platform {

// How long a caller waits for a medium's answer.
inline constexpr std::chrono::milliseconds kMediumAnswerLimit{2000};

// Whether calls on this volume can hang on its medium or its driver.
bool mayHang(const VolumeInfo& volume);

// Whether the medium mounted at `mountPoint` answered its last look (or was
// never looked at): false while a look at it hangs.
bool mediumAnswers(const std::string& mountPoint);

namespace detail {
// Runs `look` on a worker for the medium at `mountPoint`; whether it ended
// within `limit`. False at once while an earlier look at that medium hangs.
bool lookAtMedium(const std::string& mountPoint, std::function<void()> look, std::chrono::milliseconds limit);
}  // namespace detail

// What `look` gives, run for the medium mounted at `mountPoint`; nothing
// when the medium did not answer within `limit`. `look` may go on after the
// caller has returned: it must own everything it uses (capture by value).
template <class Look>
auto probeMedium(const std::string& mountPoint, Look look,
                 std::chrono::milliseconds limit = kMediumAnswerLimit) -> std::optional<std::invoke_result_t<Look&>> {
  using Answer = std::invoke_result_t<Look&>;
  auto answer = std::make_shared<std::optional<Answer>>();
  const bool answered = detail::lookAtMedium(
      mountPoint, [answer, look = std::move(look)]() mutable { *answer = look(); }, limit);
  if (!answered) return std::nullopt;
  return std::move(*answer);
}

// What `look` gives for `path`: directly when the volume that holds it
// cannot hang, else as probeMedium does on that volume's medium.
template <class Look>
auto probePath(const std::string& path, Look look,
               std::chrono::milliseconds limit = kMediumAnswerLimit) -> std::optional<std::invoke_result_t<Look&>> {
  const std::optional<VolumeInfo> volume = volumeOfPath(path);
  if (!volume || !mayHang(*volume)) return look();
  return probeMedium(volume->mountPoint, std::move(look), limit);
}

// How many looks have been started on a worker since the process began.
uint64_t mediumLooksStarted();

// Whether some medium does not answer now (a look at it hangs).
bool anyMediumSilent();

// Whether calls on the volume that holds `path` can hang (see mayHang).
bool pathMayHang(const std::string& path);

// Whether `path` exists; false when its medium does not answer.
bool pathExists(const std::string& path);

}  // namespace platform
