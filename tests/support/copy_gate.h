// Holds a sound copy at one of its pieces until the test lets it go on, so that a test in a
// real window sees the copy's progress window at a chosen percentage. Through the file seam:
// each piece of a copy is a write step of the copy's new file, then the file is flushed.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "toolkit/file_seam.h"

namespace utaba::testing {

class CopyGate : public FileFaultInjector {
  public:
    // Holds the copy before step `holdAt` (1-based) of kind `step` of a file whose path holds
    // `pathPart`, for at most 20 s: a piece's write, or the flush after the last piece.
    CopyGate(std::string pathPart, int holdAt, FileStep step = FileStep::Write)
        : pathPart_(std::move(pathPart)), holdAt_(holdAt), step_(step) {}

    std::optional<FileErrorKind> Before(FileStep step, const std::string& path) override {
        if (step != step_ || path.find(pathPart_) == std::string::npos)
            return std::nullopt;
        if (++pieces_ == holdAt_) {
            held_ = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!released_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    // Lets the copy go on.
    void Release() { released_ = true; }
    bool Held() const { return held_; }

  private:
    std::string pathPart_;
    int holdAt_;
    FileStep step_;
    int pieces_ = 0;  // only the copy's thread counts
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};

}  // namespace utaba::testing
