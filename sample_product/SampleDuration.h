#pragma once
// How long the sample installers take: a few seconds by default, so a person sees the progress move;
// RSX_SAMPLE_INSTALL_MS (0 to 60000) shortens it for tests.
#include <cstdlib>

inline int SampleInstallMilliseconds(int usual)
{
    const char* value = std::getenv("RSX_SAMPLE_INSTALL_MS");
    if (!value || !*value)
        return usual;
    char* end = nullptr;
    long ms = std::strtol(value, &end, 10);
    return (*end == '\0' && ms >= 0 && ms <= 60000) ? static_cast<int>(ms) : usual;
}

// The version the sample product calls itself.
inline constexpr const char* kSampleProductVersion = "8.0.0 (sample)";
// The file beside the installed program that tells it how and from where it was installed.
inline constexpr const char* kSampleInstallRecord = "install-record.txt";
