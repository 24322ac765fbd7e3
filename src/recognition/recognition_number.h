// The recognition number: which of the robot's voice-recognition words a program belongs to.
#pragma once

#include <cstdint>

namespace utaba {

constexpr int32_t kMinRecognitionNumber = 1;
constexpr int32_t kMaxRecognitionNumber = 472;

// Whether `number` names a recognition word, 1 to 472.
constexpr bool IsRecognitionNumber(int64_t number) {
    return number >= kMinRecognitionNumber && number <= kMaxRecognitionNumber;
}

}  // namespace utaba
