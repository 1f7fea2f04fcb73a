#pragma once

// 1 when a sanitizer with a runtime of its own is compiled in; GCC and clang announce it differently.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARIS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMARIS_SANITIZED 1
#endif
#endif
#ifndef LUMARIS_SANITIZED
#define LUMARIS_SANITIZED 0
#endif

// Builds a function for wider registers too, the variant being chosen when the library loads. Never under
// a sanitizer: the chooser runs while the loader relocates, before the sanitizer's runtime is set up
// (ThreadSanitizer crashed there). Only on functions local to their file, defined before their first
// use: clang 14 refuses a later definition and names a member's variants apart from other files' calls.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !LUMARIS_SANITIZED
#define LUMARIS_WIDE_REGISTER_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
#define LUMARIS_WIDE_REGISTER_CLONES
#endif
