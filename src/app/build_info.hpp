#pragma once
// Build constants shown in the version output and the banners.
namespace vexlon::app {

inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kCommit = "none";
inline constexpr const char* kBuildTime = "2026-03-25T03:33:05Z";

}  // namespace vexlon::app
