// What every part of the launcher uses: its messages, whole reads and
// writes through descriptors, the environment.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace launcher {

// This file's own name, for messages.
extern const char* g_name;

// Writes "<name>: text (detail)" to the standard error and ends with status 1.
[[noreturn]] void fail(const char* text, const char* detail = nullptr);
// fail() with the message of a damaged or cut-off file.
[[noreturn]] void damaged(const char* detail);
// A signal handler for SIGBUS and SIGSEGV: a fault while reading our own
// mapped image (a file cut off inside the program part) ends with the same
// message instead of a crash.
void on_fault(int);

bool read_at(int fd, void* buf, size_t n, std::uint64_t off);
bool write_all(int fd, const void* buf, size_t n);

// Why a file operation failed, as the messages say it.
const char* cause(int err);

// The variable `name`, empty when unset.
std::string env(const char* name);
bool absolute(const std::string& p);

// The regular file `name` in `dirfd`, of the user's and at most 1 MB; empty
// when it is none of that.
std::string read_small(int dirfd, const char* name);

}  // namespace launcher
