/*
 * Gives tests a scratch directory tied to an object's lifetime, plus helpers that read files whole
 * and write runnable shell scripts.
 */
#pragma once
// A fresh temporary directory per test, removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

struct EssaiDir {
  std::filesystem::path path;
  EssaiDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillane-courrier-XXXXXX").string();
    // mkdtemp fills in the X's in place, hence the mutable string.
    path = ::mkdtemp(tmpl.data());
  }
  ~EssaiDir() {
    // Cleanup errors land in ec, since a destructor must not throw.
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
};

inline std::string read_file(const std::filesystem::path& p) {
  // A missing file reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_script(const std::filesystem::path& p, const std::string& body) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes here, before the chmod.
  std::ofstream(p, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
  ::chmod(p.c_str(), 0755);
}
