#pragma once

#include <cstdint>

/** A four-character code with the first character in the most significant byte, as the
    multi-character constants of classic plug-in code produce it, but portable. */
constexpr int fourCC (const char (&code)[5]) noexcept
{
    return (int) (((std::uint32_t) (std::uint8_t) code[0] << 24)
                  | ((std::uint32_t) (std::uint8_t) code[1] << 16)
                  | ((std::uint32_t) (std::uint8_t) code[2] << 8) | (std::uint32_t) (std::uint8_t) code[3]);
}
