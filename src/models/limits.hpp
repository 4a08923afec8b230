#pragma once

// The limits of the stored settings, once: saving the settings, writing a
// backup and restoring one all keep to these.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace models {

// The smallest window, logical pixels.
inline constexpr uint32_t kMinWindowWidth = 200;
inline constexpr uint32_t kMinWindowHeight = 206;

// Characters kept of a trimmed text.
inline constexpr std::size_t kNameChars = 36;  // the user's and the companion's names
inline constexpr std::size_t kAboutChars = 280;
inline constexpr std::size_t kDeviceIdChars = 240;

struct Range {
  double low;
  double high;
  double clamp(double v) const { return std::clamp(v, low, high); }
};

inline constexpr Range kVolumeRange{0.0, 1.0};
inline constexpr Range kSpeechRateRange{0.75, 2.4};
inline constexpr Range kWindowScaleRange{0.4, 2.2};
inline constexpr Range kWindowOpacityRange{0.35, 1.0};

}  // namespace models
