#pragma once
// The sealed key pair's file. Failures carry the operating system's error text.
#include <support/result.hpp>

#include <veilbox/bytes.hpp>

#include <filesystem>
#include <optional>

namespace device_key {

// The whole file; empty optional when it does not exist.
support::Result<std::optional<veilbox::Bytes>> read_key_file(const std::filesystem::path& path);

// Creates the missing directories, writes "<path>.tmp" (created or truncated, mode 0666 less the
// umask), syncs it, renames it over `path` and syncs the directory, so a crash leaves either the
// old file or the new one.
support::Status replace_key_file(const std::filesystem::path& path, veilbox::ByteView bytes);

// Removes the file; a missing one is no error.
support::Status remove_key_file(const std::filesystem::path& path);

}  // namespace device_key
